# SNMP v2c and v3: the USM cryptography and message (no network), the v2c and v3 clients against
# in-process agents on 127.0.0.N (free ports, no namespace needed).
pl_gtest(test_usm SOURCES test_usm.cpp LIBS snmp)
pl_gtest(test_usm_client SOURCES test_usm_client.cpp LIBS snmp)
pl_gtest(test_snmp_v2c SOURCES test_snmp_v2c.cpp LIBS testagent snmp)

# v2c against snmpsim serving the recordings, v1 and v2c side by side; registered per recording
# because it runs only under snmpsim-run.
pl_gtest(test_interop_v2c NO_DISCOVERY SOURCES test_interop_v2c.cpp LIBS snmp)
set(host 40)
foreach(name arista-7150s cisco-ios-c3750)
  add_test(NAME interop_v2c_snmpsim_${name}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.${host}:161
                   ${PL_RECORDINGS_DIR}/${name}.snmprec -- $<TARGET_FILE:test_interop_v2c>)
  set_tests_properties(interop_v2c_snmpsim_${name} PROPERTIES TIMEOUT 120)
  math(EXPR host "${host} + 1")
endforeach()

# net-snmp's snmpd as an independent v3 agent, started by the test itself on 127.0.0.62 with a
# throwaway configuration: one process, so that one snmpd serves all cases.
pl_gtest(test_snmpv3_snmpd NO_DISCOVERY OWN_MAIN SOURCES test_snmpv3_snmpd.cpp LIBS snmp)
add_test(NAME snmpv3_snmpd COMMAND test_snmpv3_snmpd)
set_tests_properties(snmpv3_snmpd PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 120)
