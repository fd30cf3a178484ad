# Qt Test suites of Portledger's window, run offscreen. Whole queries bind agents on
# 127.0.0.N:161 and so run inside a private network namespace (scripts/netns-run).
if(NOT PL_GUI)
  return()
endif()

pl_qtest(test_vtDialogs SOURCES test_vtDialogs.cpp LIBS shared_gui)

pl_qtest(test_mainform NETNS SOURCES test_mainform.cpp MainFormFixture.h
         LIBS portledger_gui testagent SQLite::SQLite3)
target_compile_definitions(test_mainform PRIVATE PL_GUI_TEST_DATA="${PL_TEST_DATA_DIR}/gui")

# The SNMP dialog and its use in the window; the queries go to loopback addresses where nothing
# answers, and no desktop keyring is reachable.
pl_qtest(test_snmpdialog NETNS SOURCES test_snmpdialog.cpp MainFormFixture.h LIBS portledger_gui testagent)
target_compile_definitions(test_snmpdialog PRIVATE PL_SETTINGS_DATA="${PL_TEST_DATA_DIR}/gui/settings")

# The program's start end to end (start parameters, a query, quitting), through the demo's
# snapshot build of it, which quits once it has saved its window.
pl_private_home_command(command portledger_program TRUE ${CMAKE_CURRENT_SOURCE_DIR}/portledger-program
                        $<TARGET_FILE:portledger-snapshot> $<TARGET_FILE:snmp-test-agent> ${PL_TEST_DATA_DIR}/gui)
add_test(NAME portledger_program COMMAND ${command})
set_tests_properties(portledger_program PROPERTIES TIMEOUT 120)

# The window's sweep, its list of switches and Find, against the sweep's fixture network on
# 127.0.1.N:161 and a SQLite store of sightings in a temporary folder.
pl_qtest(test_sweepwindow NETNS SOURCES test_sweepwindow.cpp MainFormFixture.h LIBS portledger_gui portledger_cli testagent)
target_compile_definitions(test_sweepwindow PRIVATE PL_SWEEP_DATA="${PL_TEST_DATA_DIR}/sweep")
