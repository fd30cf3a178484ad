# How a test program is built and registered with ctest.
#
# pl_gtest(NAME SOURCES ... [LIBS ...] [NETNS] [PRETTY_VALUES] [DISCOVERY_TIMEOUT seconds]
#          [NO_DISCOVERY] [OWN_MAIN])
#   A GoogleTest program linked with gtest_main; every test case becomes a ctest test.
#   NETNS runs the program (also for the listing) inside scripts/netns-run. A cross build (Windows)
#   registers the whole program as one test, run by the toolchain's emulator (scripts/wine-run). Parameterised cases
#   are named by their suite's name generator; PRETTY_VALUES appends the printed parameter.
#   NO_DISCOVERY: the caller registers the program itself (for runs under a wrapper such as
#   scripts/snmpsim-run); OWN_MAIN: the program has its own main().
#
# pl_qtest(NAME SOURCES ... [LIBS ...] [NETNS] [TIMEOUT seconds] [RUN TEST_NAME FUNCTION ...]...)
#   A Qt Test program, run offscreen with a HOME and XDG folders of its own under the build
#   folder, emptied before every run, so that no test reads or writes the user's settings.
#   Without RUN it is one ctest test of the program's name; each RUN is a test of its own that
#   runs the listed test functions, and NAME_groups fails when a function is in no RUN group.

function(pl_gtest name)
  cmake_parse_arguments(ARG "NETNS;PRETTY_VALUES;NO_DISCOVERY;OWN_MAIN" "DISCOVERY_TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pl_gtest(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  endif()
  if(ARG_NO_DISCOVERY)
    return()
  endif()
  if(ARG_NETNS)
    set(emulator ${CMAKE_SOURCE_DIR}/scripts/netns-run ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # One ctest test per program: every listing would be another start of the emulator.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${name} TIMEOUT 300)
    return()
  endif()
  set(options)
  if(NOT ARG_PRETTY_VALUES)
    list(APPEND options NO_PRETTY_VALUES)
  endif()
  if(ARG_DISCOVERY_TIMEOUT)
    list(APPEND options DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})
  endif()
  # The binary's name as a label: ctest -L picks a binary's cases whatever their suites are called.
  gtest_discover_tests(${name} ${options} PROPERTIES LABELS ${name})
endfunction()

function(pl_qtest name)
  # RUN groups repeat, so they are split by hand before the common keywords are parsed.
  set(common)
  set(runs)
  set(in_run FALSE)
  foreach(arg ${ARGN})
    if(arg STREQUAL "RUN")
      set(in_run TRUE)
      list(APPEND runs "|")
    elseif(in_run AND arg MATCHES "^(SOURCES|LIBS|NETNS|TIMEOUT)$")
      message(FATAL_ERROR "pl_qtest(${name}): RUN groups come last")
    elseif(in_run)
      list(APPEND runs ${arg})
    else()
      list(APPEND common ${arg})
    endif()
  endforeach()
  cmake_parse_arguments(ARG "NETNS" "TIMEOUT" "SOURCES;LIBS" ${common})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pl_qtest(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)

  # "|" starts each RUN group: test name, then its functions.
  if(NOT runs)
    set(runs "|" ${name})
  endif()
  list(APPEND runs "|")
  set(test)
  set(functions)
  set(all_functions)
  foreach(item ${runs})
    if(item STREQUAL "|")
      if(test)
        pl_private_home_command(command ${test} ${ARG_NETNS} $<TARGET_FILE:${name}> ${functions})
        add_test(NAME ${test} COMMAND ${command})
        set(env "QT_QPA_PLATFORM=offscreen")
        if(PL_TSAN)
          list(APPEND env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan-qt.supp")
        endif()
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT} LABELS ${name})
      endif()
      set(test)
      set(functions)
    elseif(NOT test)
      set(test ${item})
    else()
      list(APPEND functions ${item})
      list(APPEND all_functions ${item})
    endif()
  endforeach()
  if(all_functions)
    pl_private_home_command(command ${name}_groups ${ARG_NETNS} ${CMAKE_SOURCE_DIR}/tests/qtest-covers
                            $<TARGET_FILE:${name}> ${all_functions})
    add_test(NAME ${name}_groups COMMAND ${command})
  endif()
endfunction()

# pl_private_home_command(OUT TEST NETNS COMMAND ...): COMMAND run through tests/private-home with
# the folder build/tests/home/TEST, inside scripts/netns-run when NETNS is true.
function(pl_private_home_command out test netns)
  set(command ${CMAKE_SOURCE_DIR}/tests/private-home ${PL_TEST_HOMES_DIR}/${test} ${ARGN})
  if(netns)
    set(command ${CMAKE_SOURCE_DIR}/scripts/netns-run ${command})
  endif()
  set(${out} ${command} PARENT_SCOPE)
endfunction()
