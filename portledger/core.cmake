# portledger_core: the window's toolkit-free logic (inventory name lookup), shared with portledger-cli.
add_library(portledger_core STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Inventory.cpp)
target_link_libraries(portledger_core PUBLIC platform_db discovery shared)
