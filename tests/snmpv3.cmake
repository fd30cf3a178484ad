# SNMP v2c and v3: the USM cryptography and message (no network), the v2c/v3 client against
# in-process agents on 127.0.0.N, and net-snmp's snmpd as an independent v3 agent.
add_executable(test_usm test_usm.cpp)
target_link_libraries(test_usm PRIVATE snmp GTest::gtest_main)
gtest_discover_tests(test_usm)

add_executable(test_snmp_v2c test_snmp_v2c.cpp)
target_link_libraries(test_snmp_v2c PRIVATE testagent snmp GTest::gtest_main)
gtest_discover_tests(test_snmp_v2c)
# The same walks against snmpsim serving the recordings (v1 and v2c side by side).
file(GLOB PL_V2C_RECORDINGS CONFIGURE_DEPENDS ${PL_RECORDINGS_DIR}/*.snmprec)
if(PL_V2C_RECORDINGS)
  set(host 40)
  foreach(rec ${PL_V2C_RECORDINGS})
    get_filename_component(name ${rec} NAME_WE)
    add_test(NAME v2c_snmpsim_${name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.${host}:161 ${rec}
                     -- $<TARGET_FILE:test_snmp_v2c> --gtest_filter=Recordings/*)
    set_tests_properties(v2c_snmpsim_${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 120)
    math(EXPR host "${host} + 1")
  endforeach()
endif()

# net-snmp's snmpd, started by the test itself on 127.0.0.62 with a throwaway configuration.
add_executable(test_snmpv3_snmpd test_snmpv3_snmpd.cpp)
target_link_libraries(test_snmpv3_snmpd PRIVATE snmp GTest::gtest)
# One process, one snmpd for all cases.
add_test(NAME snmpv3_snmpd COMMAND test_snmpv3_snmpd)
set_tests_properties(snmpv3_snmpd PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 120)

add_executable(test_usm_client test_usm_client.cpp)
target_link_libraries(test_usm_client PRIVATE snmp GTest::gtest_main)
gtest_discover_tests(test_usm_client)
