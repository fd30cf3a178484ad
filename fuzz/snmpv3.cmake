# SNMP v2c and v3 decoders: the message, the USM header and the scoped PDU.
pl_fuzz_target(snmp_v3_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_snmp_v3_decode.cpp LIBS snmp)
