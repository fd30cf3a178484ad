# portledger-cli: the discovery run and the row builder on the command line. No Qt.
add_library(portledger_cli STATIC ${CMAKE_CURRENT_SOURCE_DIR}/CliOptions.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CliFormat.cpp
                           ${CMAKE_CURRENT_SOURCE_DIR}/CliSweep.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CliFind.cpp)
target_link_libraries(portledger_cli PUBLIC sweep store discovery shared platform)

add_executable(portledger-cli ${CMAKE_CURRENT_SOURCE_DIR}/cli_main.cpp)
target_link_libraries(portledger-cli PRIVATE portledger_cli portledger_core Threads::Threads)
# The windres-built resource on Windows, the generated section elsewhere: read back by tests/test_verinfo.
pl_add_version_resource(portledger-cli FILE_DESCRIPTION "Portledger command line"
                        ORIGINAL_FILENAME "portledger-cli.exe" PRODUCT_NAME "Portledger")
