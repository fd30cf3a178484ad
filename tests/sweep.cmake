# Sweep: prefixes and capabilities without network; whole sweeps of the fixture network
# (data/sweep, made by make_fixtures.py) against in-process agents on 127.0.1.N:161, inside a
# private network namespace.
pl_gtest(test_sweep SOURCES test_sweep.cpp LIBS sweep)

pl_gtest(test_sweep_run NETNS DISCOVERY_TIMEOUT 30 SOURCES test_sweep_run.cpp LIBS sweep testagent)
target_compile_definitions(test_sweep_run PRIVATE PL_SWEEP_DATA="${PL_TEST_DATA_DIR}/sweep")
