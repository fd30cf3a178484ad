# SNMP message decoder: TvtSNMPInfo::Decode and DecodeItem on arbitrary datagrams.
pl_fuzz_target(snmp_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_snmp_decode.cpp LIBS snmp)
