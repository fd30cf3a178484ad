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

# snmpsim serves core-v6 over IPv6 as well ([::1]:1161) and portledger-cli queries it there. No
# agent answers for edge-v4 (127.0.0.61), so the neighbour-MAC questions stop there.
add_test(NAME ipv6_snmpsim_query
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.27:161 --endpoint6 [::1]:1161
                 ${PL_TEST_DATA_DIR}/ipv6/core-v6.snmprec -- $<TARGET_FILE:portledger-cli> --community core-v6
                 --timeout 300 --retries 0 --format csv [::1]:1161)
set_tests_properties(ipv6_snmpsim_query PROPERTIES TIMEOUT 120
                     PASS_REGULAR_EXPRESSION "10\\.6\\.0\\.33, 2001:db8:6::21.*edge-v4,,,127\\.0\\.0\\.61,.*loop-v6,,,::1,Gi1/0/4")
