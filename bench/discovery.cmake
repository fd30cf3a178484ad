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

# Client CPU of a whole run against the learnt MACs on one uplink (25,000 to 100,000), next to
# the sum of snmpwalks of the same columns: `cmake --build B --target bench_macs`.
if(NOT PL_FUZZ)
  add_custom_target(bench_macs
    COMMAND ${CMAKE_COMMAND} -E env BUILD=${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/macs-vs-snmpwalk
    DEPENDS portledger-cli snmp-test-agent
    USES_TERMINAL
    COMMENT "Discovery run vs snmpwalk with 25,000 to 100,000 MACs on one port")
endif()

# The per-VLAN pass on an enterprise-9 switch with 40 VLAN bridge instances, next to snmpwalk
# of the same contexts: `cmake --build B --target bench_per_vlan`.
if(NOT PL_FUZZ)
  add_custom_target(bench_per_vlan
    COMMAND ${CMAKE_COMMAND} -E env BUILD=${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/per-vlan-vs-snmpwalk
    DEPENDS portledger-cli snmp-test-agent
    USES_TERMINAL
    COMMENT "Per-VLAN forwarding tables of 40 VLANs vs snmpwalk of the same contexts")
endif()

# Query times with every answer held 0, 5 and 20 ms, requests one at a time and eight at once,
# next to each query's floor; and a sweep of 200 switches: `cmake --build B --target bench_latency`.
if(NOT PL_FUZZ)
  add_custom_target(bench_latency
    COMMAND ${CMAKE_COMMAND} -E env BUILD=${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_LIST_DIR}/latency
    DEPENDS portledger-cli snmp-test-agent bench_sweep_run
    USES_TERMINAL
    COMMENT "Query times at answer holds of 0, 5 and 20 ms, in-flight 1 and 8")
endif()
