# A whole discovery run of a large synthetic switch against the sum of net-snmp snmpwalk
# walks of the same columns, and the run's peak memory: `cmake --build B --target
# bench_discovery` (or bench/discovery-vs-snmpwalk directly). Runs in a private network
# namespace; needs snmpwalk and python3. The fuzzing build has no tools/ (snmp-test-agent).
if(NOT PL_FUZZ)
  add_custom_target(bench_discovery
    COMMAND ${CMAKE_COMMAND} -E env BUILD=${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/discovery-vs-snmpwalk
    DEPENDS portledger-cli snmp-test-agent
    USES_TERMINAL
    COMMENT "Discovery run vs snmpwalk on a 52-port switch with 5,000 MACs per table")
endif()
