# IPv6 on ::1: the socket against a plain peer, a discovery of a switch reachable only over IPv6
# and a sweep to an IPv6-only neighbour (data/ipv6), with in-process agents on [::1] and
# 127.0.0.61, inside a private network namespace (a fresh one has ::1 once lo is up).
pl_gtest(test_ipv6 NETNS DISCOVERY_TIMEOUT 30 SOURCES test_ipv6.cpp LIBS sweep testagent)
target_compile_definitions(test_ipv6 PRIVATE PL_IPV6_DATA="${PL_TEST_DATA_DIR}/ipv6")

# portledger-cli over IPv6 end to end against snmp-test-agent on [::1], with the send trace.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME ipv6_cli_end_to_end
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_ipv6.py
                 $<TARGET_FILE:portledger-cli> $<TARGET_FILE:snmp-test-agent> ${PL_TEST_DATA_DIR}/ipv6
                 ${PL_SENDTRACE_PRELOAD})
set_tests_properties(ipv6_cli_end_to_end PROPERTIES TIMEOUT 120)
