# SNMP engine: message encoding/decoding micro-benchmarks, and an end-to-end walk of a
# 10,000-row column from the loopback test agent compared with net-snmp's snmpwalk.
add_executable(bench_snmp ${CMAKE_CURRENT_LIST_DIR}/bench_snmp.cpp)
target_link_libraries(bench_snmp PRIVATE snmp benchmark::benchmark)

if(NOT PL_FUZZ)
  add_executable(bench_walk ${CMAKE_CURRENT_LIST_DIR}/bench_walk.cpp)
  target_link_libraries(bench_walk PRIVATE testagent snmp)
endif()

# What a silent agent costs against tries times the time-out, for v1, v2c and v3.
if(NOT WIN32)
  add_executable(bench_silent ${CMAKE_CURRENT_LIST_DIR}/bench_silent.cpp)
  target_link_libraries(bench_silent PRIVATE snmp)
endif()
