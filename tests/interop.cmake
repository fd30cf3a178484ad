# Interop with real peers: every recording served by snmpsim (through scripts/snmpsim-run, in a
# private network namespace), walked by our client and compared with net-snmp's snmpwalk.
add_executable(test_interop test_interop.cpp)
target_link_libraries(test_interop PRIVATE snmp netsnmp_tool GTest::gtest_main)
target_compile_definitions(test_interop PRIVATE PL_RECORDINGS_DIR="${PL_RECORDINGS_DIR}")
file(GLOB PL_RECORDINGS CONFIGURE_DEPENDS ${PL_RECORDINGS_DIR}/*.snmprec)
if(PL_RECORDINGS)
  # One snmpsim per recording, each on its own address, so that they can run side by side
  # even when ctest itself already runs inside one namespace.
  set(host 20)
  foreach(rec ${PL_RECORDINGS})
    get_filename_component(name ${rec} NAME_WE)
    add_test(NAME interop_snmpsim_${name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.${host}:161 ${rec}
                     -- $<TARGET_FILE:test_interop>)
    math(EXPR host "${host} + 1")
  endforeach()
else()
  add_test(NAME interop_snmpsim COMMAND $<TARGET_FILE:test_interop>)
endif()
get_property(interop_tests DIRECTORY PROPERTY TESTS)
list(FILTER interop_tests INCLUDE REGEX "^interop_snmpsim")
set_tests_properties(${interop_tests} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" TIMEOUT 120)
