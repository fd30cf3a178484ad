# Sweep: prefixes and capabilities without network; whole sweeps of the fixture network
# (data/sweep, made by make_fixtures.py) against in-process agents on 127.0.1.N:161, inside a
# private network namespace.
pl_gtest(test_sweep SOURCES test_sweep.cpp LIBS sweep)

pl_gtest(test_sweep_run NETNS DISCOVERY_TIMEOUT 30 SOURCES test_sweep_run.cpp LIBS sweep testagent)
target_compile_definitions(test_sweep_run PRIVATE PL_SWEEP_DATA="${PL_TEST_DATA_DIR}/sweep")

# Two sweeps of it at once into one store of sightings, SQLite and PostgreSQL: inside the
# namespace, the PostgreSQL server that scripts/run-ctest starts is reached over its socket.
pl_gtest(test_sweep_store NETNS DISCOVERY_TIMEOUT 30 SOURCES test_sweep_store.cpp
         LIBS app store db_test_support testagent Threads::Threads)
target_compile_definitions(test_sweep_store PRIVATE PL_SWEEP_DATA="${PL_TEST_DATA_DIR}/sweep")

# portledger-cli sweep end to end against the fixture network served by snmp-test-agent, with
# the send trace (sendtrace.cmake) preloaded where it must show that no packet left the prefixes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME sweep_cli_end_to_end
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_sweep.py
                 $<TARGET_FILE:portledger-cli> $<TARGET_FILE:snmp-test-agent> ${PL_TEST_DATA_DIR}/sweep
                 ${PL_SENDTRACE_PRELOAD})
set_tests_properties(sweep_cli_end_to_end PROPERTIES TIMEOUT 120)

# One query, one path: a sweep's switches queried with a query's settings, through its function.
pl_gtest(test_query_settings NETNS DISCOVERY_TIMEOUT 30 SOURCES test_query_settings.cpp LIBS sweep testagent)
target_compile_definitions(test_query_settings PRIVATE PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")

# The map of a sweep of the fixture network: from the result, the store and portledger-cli map.
if(PL_MAP)
  pl_gtest(test_map NETNS DISCOVERY_TIMEOUT 30 SOURCES test_map.cpp
           LIBS portledger_cli netmap app store db_test_support testagent Threads::Threads)
  target_compile_definitions(test_map PRIVATE PL_SWEEP_DATA="${PL_TEST_DATA_DIR}/sweep")
endif()
