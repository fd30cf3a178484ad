# Discovery: the model, conversions, progress, log, error advice and the stages (from in-memory
# tables through the walker interface) without network; whole runs against in-process agents
# on 127.0.0.N:161, inside a private network namespace.
add_executable(test_discovery_model test_discovery_model.cpp)
target_link_libraries(test_discovery_model PRIVATE discovery GTest::gtest_main)
gtest_discover_tests(test_discovery_model NO_PRETTY_VALUES)

add_executable(test_discovery_conversions test_discovery_conversions.cpp)
target_link_libraries(test_discovery_conversions PRIVATE discovery GTest::gtest_main)
gtest_discover_tests(test_discovery_conversions NO_PRETTY_VALUES)

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test_discovery_run.cpp)
  add_executable(test_discovery_run test_discovery_run.cpp)
  target_link_libraries(test_discovery_run PRIVATE discovery testagent GTest::gtest_main)
  target_compile_definitions(test_discovery_run PRIVATE
    PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")
  set_target_properties(test_discovery_run PROPERTIES
    CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/netns-run)
  gtest_discover_tests(test_discovery_run DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES)
endif()

add_executable(test_discovery_stages test_discovery_stages.cpp)
target_link_libraries(test_discovery_stages PRIVATE discovery testagent GTest::gtest_main)
target_compile_definitions(test_discovery_stages PRIVATE PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")
gtest_discover_tests(test_discovery_stages NO_PRETTY_VALUES)

add_executable(test_discovery_advice test_discovery_advice.cpp)
target_link_libraries(test_discovery_advice PRIVATE discovery GTest::gtest_main)
gtest_discover_tests(test_discovery_advice NO_PRETTY_VALUES)
