# SNMP v2c and v3 decoders: the message, the USM header and the scoped PDU.
add_executable(fuzz_snmp_v3_decode ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_snmp_v3_decode.cpp)
target_link_libraries(fuzz_snmp_v3_decode PRIVATE snmp)
target_link_options(fuzz_snmp_v3_decode PRIVATE -fsanitize=fuzzer)
