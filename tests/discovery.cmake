# Discovery: the model, conversions, progress, log, error advice and the stages (from in-memory
# tables through the walker interface) without network; whole runs against in-process agents
# on 127.0.0.N:161, inside a private network namespace.
pl_gtest(test_discovery_model SOURCES test_discovery_model.cpp LIBS discovery)
pl_gtest(test_discovery_conversions SOURCES test_discovery_conversions.cpp LIBS discovery)
pl_gtest(test_discovery_advice SOURCES test_discovery_advice.cpp LIBS discovery)

pl_gtest(test_discovery_stages SOURCES test_discovery_stages.cpp LIBS app testagent)
target_compile_definitions(test_discovery_stages PRIVATE PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")

pl_gtest(test_discovery_run NETNS DISCOVERY_TIMEOUT 30 SOURCES test_discovery_run.cpp LIBS discovery testagent)
target_compile_definitions(test_discovery_run PRIVATE PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")

# Vendor names of MACs: fixture registries under data/vendors, and the installed ieee-data.
pl_gtest(test_vendor_registry SOURCES test_vendor_registry.cpp LIBS discovery)
target_compile_definitions(test_vendor_registry PRIVATE PL_VENDOR_DATA="${PL_TEST_DATA_DIR}/vendors")
