# SNMP engine: BER, the UDP socket and the v1 client against the in-process test agent.
# Agents bind to 127.0.0.N on free ports, so no namespace is needed.
add_executable(test_asn1 test_asn1.cpp)
target_link_libraries(test_asn1 PRIVATE snmp GTest::gtest_main)
gtest_discover_tests(test_asn1)

add_executable(test_udp test_udp.cpp)
target_link_libraries(test_udp PRIVATE snmp GTest::gtest_main)
gtest_discover_tests(test_udp)

add_executable(test_snmp_client test_snmp_client.cpp)
target_link_libraries(test_snmp_client PRIVATE testagent snmp GTest::gtest_main)
gtest_discover_tests(test_snmp_client)
