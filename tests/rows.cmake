# Helpers, start parameters and the row builder.
add_executable(test_parameters test_parameters.cpp)
target_link_libraries(test_parameters PRIVATE shared GTest::gtest_main)
gtest_discover_tests(test_parameters NO_PRETTY_VALUES)

add_executable(test_helpers test_helpers.cpp)
target_link_libraries(test_helpers PRIVATE shared GTest::gtest_main)
gtest_discover_tests(test_helpers NO_PRETTY_VALUES)

add_executable(test_treerows test_treerows.cpp)
target_link_libraries(test_treerows PRIVATE discovery GTest::gtest_main)
gtest_discover_tests(test_treerows NO_PRETTY_VALUES)

add_executable(test_cli_format test_cli_format.cpp)
target_link_libraries(test_cli_format PRIVATE portledger_cli GTest::gtest_main)
gtest_discover_tests(test_cli_format NO_PRETTY_VALUES)

# portledger-cli end to end against the demo switch and a fixture, served by snmp-test-agent on
# 127.0.0.N:161 inside a private network namespace.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME rows_cli_end_to_end
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_e2e.py
                 $<TARGET_FILE:portledger-cli> $<TARGET_FILE:snmp-test-agent>
                 ${CMAKE_SOURCE_DIR}/tools/demo ${PL_TEST_DATA_DIR}/rows)
set_tests_properties(rows_cli_end_to_end PROPERTIES TIMEOUT 120)

# Whole runs on the real recordings served by snmpsim; skipped (77) when they are absent.
add_test(NAME rows_cli_recordings
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.20:161 ${PL_RECORDINGS_DIR}
                 -- ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_recordings.py
                 $<TARGET_FILE:portledger-cli> ${PL_RECORDINGS_DIR})
set_tests_properties(rows_cli_recordings PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
