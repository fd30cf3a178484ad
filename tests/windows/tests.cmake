# The Windows build's tests, run under wine: everything that needs no Linux-only peer (snmpsim,
# net-snmp, PostgreSQL, Qt). Sources and data are the Linux suite's own.
set(PL_TESTS ${CMAKE_SOURCE_DIR}/tests)

pl_gtest(test_platform SOURCES ${PL_TESTS}/test_platform.cpp LIBS platform)

pl_gtest(test_asn1 SOURCES ${PL_TESTS}/test_asn1.cpp LIBS snmp)
pl_gtest(test_udp SOURCES ${PL_TESTS}/test_udp.cpp LIBS snmp)
# Their agents share 127.0.0.1 (on ports of their own), where wine's answers come from (see below).
pl_gtest(test_snmp_client SOURCES ${PL_TESTS}/test_snmp_client.cpp LIBS testagent snmp)
pl_gtest(test_snmp_v2c SOURCES ${PL_TESTS}/test_snmp_v2c.cpp LIBS testagent snmp)
set_property(TEST test_snmp_client test_snmp_v2c APPEND PROPERTY ENVIRONMENT PL_TEST_AGENT_HOST=127.0.0.1)

pl_gtest(test_discovery_model SOURCES ${PL_TESTS}/test_discovery_model.cpp LIBS discovery)
pl_gtest(test_discovery_conversions SOURCES ${PL_TESTS}/test_discovery_conversions.cpp LIBS discovery)
pl_gtest(test_discovery_advice SOURCES ${PL_TESTS}/test_discovery_advice.cpp LIBS discovery)
pl_gtest(test_discovery_stages SOURCES ${PL_TESTS}/test_discovery_stages.cpp LIBS app testagent)
target_compile_definitions(test_discovery_stages PRIVATE PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")
# Built, not run: every case needs agents on 127.0.0.N (see below).
pl_gtest(test_discovery_run NO_DISCOVERY SOURCES ${PL_TESTS}/test_discovery_run.cpp LIBS discovery testagent)
target_compile_definitions(test_discovery_run PRIVATE PL_DISCOVERY_DATA="${PL_TEST_DATA_DIR}/discovery")

# IPv6 on ::1: the socket against a plain peer. Its discovery and sweep cases need an agent on
# 127.0.0.61 as well (see below); the IPv6-only switch is queried under wine by cli_same_json.
pl_gtest(test_ipv6 SOURCES ${PL_TESTS}/test_ipv6.cpp LIBS sweep testagent)
target_compile_definitions(test_ipv6 PRIVATE PL_IPV6_DATA="${PL_TEST_DATA_DIR}/ipv6")

# UDL files, connection strings and the provider table with the Windows drivers.
pl_gtest(test_udl SOURCES ${PL_TESTS}/test_udl.cpp LIBS platform_db)

pl_gtest(test_parameters SOURCES ${PL_TESTS}/test_parameters.cpp LIBS platform)
pl_gtest(test_helpers SOURCES ${PL_TESTS}/test_helpers.cpp LIBS platform)
pl_gtest(test_treerows SOURCES ${PL_TESTS}/test_treerows.cpp LIBS app)
pl_gtest(test_cli_format SOURCES ${PL_TESTS}/test_cli_format.cpp LIBS portledger_cli)

# Version information: the PE fixtures, the program's own resource and portledger-cli.exe's.
include(${PL_TESTS}/verinfo.cmake)

# Cases left out under wine, each for a reason of wine's or of the platform's, never of ours:
# - wine (8.0) binds a UDP socket asked for 127.0.0.N as 0.0.0.0, so an answer from an in-process
#   agent or responder on 127.0.0.N arrives from 127.0.0.1 and the client rightly drops it as
#   coming from another host. The client tests' agents take 127.0.0.1 instead (PL_TEST_AGENT_HOST);
#   discovery runs against agents on several addresses are covered under wine by cli_same_json
#   below, where the agent is the Linux one.
# - wine (8.0) does not turn an ICMP port-unreachable into WSAECONNRESET on the next receive, as
#   Windows does: the receive times out instead.
# - Platform differences the Linux expectations do not hold for: the folder delimiter is "\\", the
#   command line is the system's own, and errno does not feed the Winsock error number.
function(pl_wine_skip test)
  list(JOIN ARGN ":" cases)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${cases}")
endfunction()
pl_wine_skip(test_udp Udp.ReceiveGivesBytesSenderAndPort Udp.PortUnreachable* Udp/UnreachableTextTest.*)
pl_wine_skip(test_snmp_client ClientTest.PortWithoutAgentFailsAtOnceWithPlainRetriesMessage)
pl_wine_skip(test_snmp_v2c Client/NoAnswerTest.*Refused)
pl_wine_skip(test_helpers Paths/EnsureTrailingTest.* ProgramDirectory.IsTheExecutablesFolderWhateverTheWorkingDirectory)
pl_wine_skip(test_parameters Parameters.ReadCommandLineUsesTheProcessArguments)
pl_wine_skip(test_ipv6 Udp6.PortUnreachableIsImmediate10054 Udp6.BothFamiliesFromOneSocket Discovery6.* Prefixes/Sweep6.*)

# portledger-cli.exe against the Linux test agent, beside the Linux build's portledger-cli from the
# same tree: the same JSON on the demo switch and on the recordings. scripts/test-windows names
# that build.
set(PL_LINUX_BUILD_DIR "" CACHE PATH "The Linux build of this tree, for the side-by-side CLI test")
if(PL_LINUX_BUILD_DIR)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME cli_same_json
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run ${Python3_EXECUTABLE}
                   ${CMAKE_CURRENT_LIST_DIR}/cli_same_json.py ${PL_LINUX_BUILD_DIR}/cli/portledger-cli
                   $<TARGET_FILE:portledger-cli> ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine
                   ${PL_LINUX_BUILD_DIR}/tools/snmp-test-agent ${CMAKE_SOURCE_DIR}/tools/demo ${PL_RECORDINGS_DIR}
                   ${PL_TEST_DATA_DIR}/ipv6)
  set_tests_properties(cli_same_json PROPERTIES TIMEOUT 300)
  # v3 authPriv (SHA-256, AES) with the OpenSSL of scripts/windows-deps, against snmpsim.
  if(PL_WINDOWS_DEPS)
    add_test(NAME cli_v3_same_json
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cli_v3_same_json.py --serve
                     ${CMAKE_SOURCE_DIR}/scripts/snmpsim-run 127.0.0.30:161 ${PL_RECORDINGS_DIR}
                     ${PL_LINUX_BUILD_DIR}/cli/portledger-cli $<TARGET_FILE:portledger-cli>
                     ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
    set_tests_properties(cli_v3_same_json PROPERTIES TIMEOUT 300)
  endif()
endif()

# The window tests that need no Linux-only peer, with the Windows platform plugin on the X display
# that scripts/test-windows starts (Xvfb) and the DLLs of scripts/windows-deps on wine's path.
if(PL_GUI)
  function(pl_wine_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;FUNCTIONS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
    add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-qtest ${CMAKE_SOURCE_DIR}/scripts/wine-run
                                  ${CMAKE_BINARY_DIR}/wine $<TARGET_FILE:${name}> ${ARG_FUNCTIONS})
    set_tests_properties(${name} PROPERTIES LABELS "${name};wine_gui" TIMEOUT 300
                         ENVIRONMENT "PL_WINE_DISPLAY=1")
  endfunction()

  pl_wine_qtest(test_tree SOURCES ${PL_TESTS}/test_tree.cpp ${PL_TESTS}/tree_fixture.h LIBS portledger_tree)
  pl_wine_qtest(test_tree_columns SOURCES ${PL_TESTS}/test_tree_columns.cpp ${PL_TESTS}/tree_fixture.h
                LIBS portledger_tree)
  pl_wine_qtest(test_vtDialogs SOURCES ${PL_TESTS}/test_vtDialogs.cpp LIBS shared_gui)
  pl_wine_qtest(test_keyring SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_keyring.cpp LIBS portledger_gui)
endif()

# Batchrun's window checks; its script runs need the Linux database servers. Left out: the start
# parameters (the program reads the system's own command line there, not the test's list) and
# browsing: under wine the file dialog offers no selected file for the proposed name, which is not
# yet explained.
if(PL_GUI)
  add_library(db_test_support STATIC ${PL_TESTS}/DbTestSupport.cpp)
  target_link_libraries(db_test_support PUBLIC platform_db SQLite::SQLite3 GTest::gtest)
  target_compile_definitions(db_test_support PRIVATE PL_SCRIPTED_ODBC_DRIVER="")
  pl_wine_qtest(test_batchrun SOURCES ${PL_TESTS}/test_batchrun.cpp LIBS batchrun_gui db_test_support
                FUNCTIONS windowAsDesigned anchors tabOrderStartsAtUdl statusPanels dialogsFilterAndExtension)
  pl_add_version_resource(test_batchrun FILE_DESCRIPTION "Batchrun tests" ORIGINAL_FILENAME "test_batchrun"
                          PRODUCT_NAME "Batchrun")
  target_compile_definitions(test_batchrun PRIVATE PL_TEST_VERSION="${PROJECT_VERSION}"
                             PL_TEST_COPYRIGHT="${PROJECT_COPYRIGHT}" PL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()

# With the libraries of scripts/windows-deps every program here takes their DLLs (SQLite, and Qt
# with the C++ runtime it was built with) from where they were built: wine's path.
if(PL_WINDOWS_DEPS)
  set(PL_WIN_DLL_DIRS ${PL_WINDOWS_DEPS}/bin)
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
      set(path /usr/${PL_MINGW_TRIPLE}/lib/${dll})
    endif()
    get_filename_component(dir ${path} DIRECTORY)
    list(APPEND PL_WIN_DLL_DIRS ${dir})
  endforeach()
  list(REMOVE_DUPLICATES PL_WIN_DLL_DIRS)
  set(PL_WINEPATH)
  foreach(dir ${PL_WIN_DLL_DIRS})
    string(REPLACE "/" "\\\\" dir "Z:${dir}")
    list(APPEND PL_WINEPATH ${dir})
  endforeach()
  # WINEPATH is itself a ';' list: escaped, so that ctest keeps it one variable.
  list(JOIN PL_WINEPATH "\\;" PL_WINEPATH)

  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "WINEPATH=${PL_WINEPATH}")
  endforeach()
endif()
