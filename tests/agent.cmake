# The SNMP test agent: record reader, answers checked with net-snmp, fault modes, program.
add_library(netsnmp_tool STATIC NetSnmpTool.cpp)
add_executable(test_agent test_agent.cpp)
target_link_libraries(test_agent PRIVATE testagent snmp netsnmp_tool GTest::gtest_main)
target_compile_definitions(test_agent PRIVATE PL_RECORDINGS_DIR="${PL_RECORDINGS_DIR}"
                                              SNMP_TEST_AGENT="$<TARGET_FILE:snmp-test-agent>")
add_dependencies(test_agent snmp-test-agent)
gtest_discover_tests(test_agent)

add_executable(test_netsnmp_tool test_netsnmp_tool.cpp)
target_link_libraries(test_netsnmp_tool PRIVATE testagent netsnmp_tool GTest::gtest_main)
gtest_discover_tests(test_netsnmp_tool)
