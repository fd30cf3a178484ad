# Qt Test suites of Portledger's window, run offscreen. Whole queries bind agents on
# 127.0.0.N:161 and so run inside a private network namespace (scripts/netns-run).
if(NOT PL_GUI)
  return()
endif()

function(pl_gui_test name)
  cmake_parse_arguments(ARG "NETNS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  if(ARG_NETNS)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen")
  if(PL_TSAN)
    list(APPEND env "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tsan-qt.supp")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120)
endfunction()

pl_gui_test(test_vtDialogs SOURCES test_vtDialogs.cpp LIBS shared_gui)

pl_gui_test(test_mainform NETNS SOURCES test_mainform.cpp MainFormFixture.h
            LIBS portledger_gui testagent SQLite::SQLite3)
target_compile_definitions(test_mainform PRIVATE PL_GUI_TEST_DATA="${PL_TEST_DATA_DIR}/gui")

# The program's start end to end (start parameters, a query, quitting), through the demo's
# snapshot build of it, which quits once it has saved its window.
if(TARGET portledger-snapshot AND TARGET snmp-test-agent)
  add_test(NAME portledger_program
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${CMAKE_CURRENT_SOURCE_DIR}/portledger-program
                   $<TARGET_FILE:portledger-snapshot> $<TARGET_FILE:snmp-test-agent> ${PL_TEST_DATA_DIR}/gui)
  set_tests_properties(portledger_program PROPERTIES TIMEOUT 120)
endif()
