# Database layer and the inventory lookup. The PostgreSQL cases use the server that
# scripts/run-ctest starts (scripts/servers.d/postgresql), found through PL_SERVERS_ENV.
add_library(db_test_support STATIC DbTestSupport.cpp)
target_link_libraries(db_test_support PUBLIC platform_db SQLite::SQLite3 GTest::gtest)

# An ODBC driver that replays a scripted batch of results, loaded by the driver manager from its
# path. It needs the ODBC headers only: the manager, not the driver, links libodbc.
add_library(scripted_odbc MODULE ScriptedOdbcDriver.cpp)
target_include_directories(scripted_odbc PRIVATE $<TARGET_PROPERTY:ODBC::ODBC,INTERFACE_INCLUDE_DIRECTORIES>)
add_dependencies(db_test_support scripted_odbc)
target_compile_definitions(db_test_support PRIVATE PL_SCRIPTED_ODBC_DRIVER="$<TARGET_FILE:scripted_odbc>")

# Connection strings, UDL files and the provider table: no database, so the Windows build runs it too.
pl_gtest(test_udl SOURCES test_udl.cpp LIBS platform_db)
pl_gtest(test_database SOURCES test_database.cpp LIBS db_test_support platform_db)
pl_gtest(test_inventory SOURCES test_inventory.cpp LIBS db_test_support app)

# portledger-cli with the demo inventory on the demo switch, inside a private network namespace.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME cli_inventory
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_inventory.py
                 $<TARGET_FILE:portledger-cli> $<TARGET_FILE:snmp-test-agent> ${CMAKE_SOURCE_DIR}/tools/demo)
set_tests_properties(cli_inventory PROPERTIES TIMEOUT 120)

# The throwaway PostgreSQL password lives in the servers' env file only while they run.
add_test(NAME servers_leave_no_password
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/servers_leave_no_password.sh ${CMAKE_SOURCE_DIR}/scripts/servers)
set_tests_properties(servers_leave_no_password PROPERTIES TIMEOUT 120)
