# Interop with real peers: every recording served by snmpsim (through scripts/snmpsim-run, in a
# private network namespace), walked by our client and compared with net-snmp's snmpwalk.
# Run only under snmpsim-run, so it is registered per recording rather than discovered.
pl_gtest(test_interop NO_DISCOVERY SOURCES test_interop.cpp LIBS snmp netsnmp_tool)
target_compile_definitions(test_interop PRIVATE PL_RECORDINGS_DIR="${PL_RECORDINGS_DIR}")
# One snmpsim per recording, each on its own address, so that they can run side by side even
# when ctest itself already runs inside one namespace.
set(host 20)
foreach(name arista-7150s cisco-ios-c3750)
  if(NOT EXISTS ${PL_RECORDINGS_DIR}/${name}.snmprec)
    message(FATAL_ERROR "recording ${PL_RECORDINGS_DIR}/${name}.snmprec is missing")
  endif()
  add_test(NAME interop_snmpsim_${name}
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.${host}:161
                   ${PL_RECORDINGS_DIR}/${name}.snmprec -- $<TARGET_FILE:test_interop>)
  set_tests_properties(interop_snmpsim_${name} PROPERTIES TIMEOUT 120)
  math(EXPR host "${host} + 1")
endforeach()

# Forwarding tables per VLAN from snmpsim: "C@N" communities under v1 and v2c, the context
# "vlan-N" under v3.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME interop_snmpsim_per_vlan
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_per_vlan.py --serve
                 ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run 127.0.0.26:161 ${PL_TEST_DATA_DIR}/discovery
                 $<TARGET_FILE:portledger-cli>)
set_tests_properties(interop_snmpsim_per_vlan PROPERTIES TIMEOUT 120)
