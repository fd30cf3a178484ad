# SNMP engine: BER, the UDP socket and the v1 client against the in-process test agent; walks at
# once over one socket (the mux).
# Agents bind to 127.0.0.N on free ports, so no namespace is needed.
pl_gtest(test_asn1 SOURCES test_asn1.cpp LIBS snmp)
pl_gtest(test_udp SOURCES test_udp.cpp LIBS snmp)
pl_gtest(test_snmp_client SOURCES test_snmp_client.cpp LIBS testagent snmp)
pl_gtest(test_snmp_mux SOURCES test_snmp_mux.cpp LIBS testagent snmp)
pl_gtest(test_split_walk SOURCES test_split_walk.cpp LIBS snmp)
