# SNMP message decoder: TvtSNMPInfo::Decode and DecodeItem on arbitrary datagrams.
add_executable(fuzz_snmp_decode ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_snmp_decode.cpp)
target_link_libraries(fuzz_snmp_decode PRIVATE snmp)
target_link_options(fuzz_snmp_decode PRIVATE -fsanitize=fuzzer)
