# Database layer and the inventory lookup. The PostgreSQL cases use the server that
# scripts/run-ctest starts (scripts/servers.d/postgresql), found through PL_SERVERS_ENV.
add_library(db_test_support STATIC DbTestSupport.cpp)
target_link_libraries(db_test_support PUBLIC platform_db SQLite::SQLite3 GTest::gtest)

pl_gtest(test_database SOURCES test_database.cpp LIBS db_test_support platform_db)
pl_gtest(test_inventory SOURCES test_inventory.cpp LIBS db_test_support portledger_core)

# portledger-cli with the demo inventory on the demo switch, inside a private network namespace.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME cli_inventory
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_inventory.py
                 $<TARGET_FILE:portledger-cli> $<TARGET_FILE:snmp-test-agent> ${CMAKE_SOURCE_DIR}/tools/demo)
set_tests_properties(cli_inventory PROPERTIES TIMEOUT 120)
