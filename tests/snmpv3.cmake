# SNMP v2c and v3: the USM cryptography and message (no network), the v2c/v3 client against
# in-process agents on 127.0.0.N, and net-snmp's snmpd as an independent v3 agent.
add_executable(test_usm test_usm.cpp)
target_link_libraries(test_usm PRIVATE snmp GTest::gtest_main)
gtest_discover_tests(test_usm)
