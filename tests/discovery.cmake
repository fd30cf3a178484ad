# Discovery: the model, conversions, progress and log without network; whole runs against
# in-process agents on 127.0.0.N:161, inside a private network namespace.
pl_gtest(test_discovery_model SOURCES test_discovery_model.cpp LIBS discovery)

pl_gtest(test_discovery_run NETNS DISCOVERY_TIMEOUT 30 SOURCES test_discovery_run.cpp LIBS discovery testagent)
target_compile_definitions(test_discovery_run PRIVATE PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")
