# The SNMP test agent: record reader, answers checked with net-snmp, fault modes, program.
add_library(netsnmp_tool STATIC NetSnmpTool.cpp)
target_link_libraries(netsnmp_tool PUBLIC platform)
pl_gtest(test_agent PRETTY_VALUES SOURCES test_agent.cpp LIBS testagent snmp netsnmp_tool)
target_compile_definitions(test_agent PRIVATE PL_RECORDINGS_DIR="${PL_RECORDINGS_DIR}"
                                              SNMP_TEST_AGENT="$<TARGET_FILE:snmp-test-agent>")
add_dependencies(test_agent snmp-test-agent)

# The net-snmp runner itself: its parser, and its independence from the machine's net-snmp state.
pl_gtest(test_netsnmp_tool SOURCES test_netsnmp_tool.cpp LIBS testagent netsnmp_tool)
