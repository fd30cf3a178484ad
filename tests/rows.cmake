# Helpers, start parameters and the row builder.
pl_gtest(test_parameters SOURCES test_parameters.cpp LIBS platform)
pl_gtest(test_helpers SOURCES test_helpers.cpp LIBS platform)
pl_gtest(test_treerows SOURCES test_treerows.cpp LIBS app)
pl_gtest(test_cli_format SOURCES test_cli_format.cpp LIBS portledger_cli)

# portledger-cli end to end against the demo switch and a fixture, served by snmp-test-agent on
# 127.0.0.N:161 inside a private network namespace.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME rows_cli_end_to_end
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_e2e.py
                 $<TARGET_FILE:portledger-cli> $<TARGET_FILE:snmp-test-agent>
                 ${CMAKE_SOURCE_DIR}/tools/demo ${PL_TEST_DATA_DIR}/rows ${PL_SENDTRACE_PRELOAD})
set_tests_properties(rows_cli_end_to_end PROPERTIES TIMEOUT 120)

# Whole runs on the real recordings served by snmpsim.
add_test(NAME rows_cli_recordings
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.20:161 ${PL_RECORDINGS_DIR}
                 -- ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_recordings.py
                 $<TARGET_FILE:portledger-cli> ${PL_RECORDINGS_DIR} ${PL_SENDTRACE_PRELOAD})
set_tests_properties(rows_cli_recordings PROPERTIES TIMEOUT 300)

# The same runs over SNMP v2c and v3 (snmpsim with v3 users) give v1's json; planted passphrases
# appear in no output and no log.
add_test(NAME rows_cli_versions
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_versions.py --serve
                 ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run 127.0.0.24:161 ${PL_RECORDINGS_DIR}
                 $<TARGET_FILE:portledger-cli>)
set_tests_properties(rows_cli_versions PROPERTIES TIMEOUT 300)

# The layering check that CI runs, on planted includes and on this checkout.
add_test(NAME check_layers COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_layers.py
                                   ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR})

# Requests eight at once give the text, json and trace log of requests one at a time, over v1 and
# v2c, on the recordings served by snmpsim.
add_test(NAME rows_cli_in_flight
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run --endpoint 127.0.0.27:161 ${PL_RECORDINGS_DIR}
                 -- ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli_in_flight.py $<TARGET_FILE:portledger-cli>)
set_tests_properties(rows_cli_in_flight PROPERTIES TIMEOUT 300)
