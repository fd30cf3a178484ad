# Portledger's window: TMainForm and its search animation as a library that the program, the
# window tests and the benchmarks share; the program is main.cpp over it. The result tree comes
# from portledger_tree (tree.cmake). v3 passphrases are remembered only in the desktop keyring
# (QtKeychain).
find_package(Qt6Keychain REQUIRED)
add_library(portledger_gui STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MainSweep.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Main.h
  ${CMAKE_CURRENT_SOURCE_DIR}/MainSettings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MainSettings.h
  ${CMAKE_CURRENT_SOURCE_DIR}/Program.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Program.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SearchAnimation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SearchAnimation.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SnmpDialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SnmpDialog.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SnmpKeyring.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SnmpKeyring.h
  ${CMAKE_CURRENT_SOURCE_DIR}/FindPanel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FindPanel.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SweepDialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SweepDialog.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SweepPanel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SweepPanel.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SweepRunner.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SweepRunner.h)
if(PL_MAP)
  target_sources(portledger_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/MapView.cpp ${CMAKE_CURRENT_SOURCE_DIR}/MapView.h)
  target_link_libraries(portledger_gui PUBLIC netmap)
  target_compile_definitions(portledger_gui PUBLIC PL_HAVE_MAP)
endif()
set_target_properties(portledger_gui PROPERTIES AUTOMOC ON)
target_link_libraries(portledger_gui PUBLIC portledger_tree app sweep store discovery shared_gui platform
                                            Qt6::Widgets Qt6Keychain::Qt6Keychain)

add_executable(portledger ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
set_target_properties(portledger PROPERTIES AUTOMOC ON)
target_link_libraries(portledger PRIVATE portledger_gui)
pl_add_version_resource(portledger FILE_DESCRIPTION "Portledger" ORIGINAL_FILENAME "Portledger.exe"
                        PRODUCT_NAME "Portledger")
if(WIN32)
  set_target_properties(portledger PROPERTIES OUTPUT_NAME Portledger WIN32_EXECUTABLE ON)
endif()

# The demo's and the program test's window picture: the same start as portledger with a hook
# that saves the window after the first query (tools/demo). Not shipped.
add_executable(portledger-snapshot ${CMAKE_SOURCE_DIR}/tools/demo/portledger-snapshot.cpp)
target_link_libraries(portledger-snapshot PRIVATE portledger_gui)

# The README's picture of the SNMP dialog over the window (taken under Xvfb). Not shipped.
add_executable(snmp-dialog-snapshot ${CMAKE_SOURCE_DIR}/tools/demo/snmp-dialog-snapshot.cpp)
target_link_libraries(snmp-dialog-snapshot PRIVATE portledger_gui)

# The README's picture of a sweep and a Find (docs/sweep.png): serves the demo network itself,
# so it runs inside a private network namespace. Not shipped.
add_executable(sweep-snapshot ${CMAKE_SOURCE_DIR}/tools/demo/sweep-snapshot.cpp)
target_link_libraries(sweep-snapshot PRIVATE portledger_gui testagent)
