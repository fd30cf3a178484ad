# SNMP v2c and v3 against v1 and net-snmp: a whole run over a chosen version (bench_run_versions),
# the cost of one v3 message per security level (bench_usm), and the comparison script
# bench/versions-vs-snmpbulkwalk (`cmake --build B --target bench_versions`).
add_executable(bench_usm ${CMAKE_CURRENT_LIST_DIR}/bench_usm.cpp)
target_link_libraries(bench_usm PRIVATE snmp benchmark::benchmark)

if(NOT PL_FUZZ)
  add_executable(bench_run_versions ${CMAKE_CURRENT_LIST_DIR}/bench_run_versions.cpp)
  target_link_libraries(bench_run_versions PRIVATE discovery)
  add_custom_target(bench_versions
    COMMAND ${CMAKE_COMMAND} -E env BUILD=${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/versions-vs-snmpbulkwalk
    DEPENDS bench_run_versions snmp-test-agent
    USES_TERMINAL
    COMMENT "Discovery runs over v2c against v1 and against snmpbulkwalk")
endif()
