# What `cmake --install` puts where (the Debian package is CPack over it): the programs, their
# desktop entries and icons, portledger-cli's man page and bash completion, and the docs.
set(CMAKE_INSTALL_DOCDIR share/doc/portledger)
include(GNUInstallDirs)

install(TARGETS portledger-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(PL_GUI)
  install(TARGETS portledger batchrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES packaging/portledger.desktop packaging/batchrun.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Drawn by the programs' own icon code at build time.
  add_executable(program-icons ${CMAKE_SOURCE_DIR}/tools/demo/program-icons.cpp)
  target_link_libraries(program-icons PRIVATE portledger_gui batchrun_gui)
  set(PL_ICONS ${CMAKE_BINARY_DIR}/icons)
  add_custom_command(OUTPUT ${PL_ICONS}/hicolor/256x256/apps/portledger.png
                     COMMAND program-icons ${PL_ICONS} DEPENDS program-icons VERBATIM)
  add_custom_target(program_icons ALL DEPENDS ${PL_ICONS}/hicolor/256x256/apps/portledger.png)
  install(DIRECTORY ${PL_ICONS}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(PL_MAN ${CMAKE_BINARY_DIR}/man/portledger-cli.1.gz)
  add_custom_command(OUTPUT ${PL_MAN} COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-man $<TARGET_FILE:portledger-cli> ${PL_MAN}
                     DEPENDS portledger-cli ${CMAKE_SOURCE_DIR}/packaging/make-man VERBATIM)
  add_custom_target(man_page ALL DEPENDS ${PL_MAN})
  install(FILES ${PL_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES packaging/bash-completion/portledger-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME portledger)
set(CPACK_PACKAGE_VENDOR ${PROJECT_COMPANY})
set(CPACK_PACKAGE_CONTACT "${PROJECT_COMPANY} <support@veltrana.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "which device is plugged into which port of a managed switch")
set(CPACK_PACKAGE_DESCRIPTION
    "Portledger queries a managed switch over SNMP (v1, v2c, v3) and shows one row per port with the devices learnt on it, their names from an inventory database, and the CDP and LLDP neighbours. portledger-cli does the same on the command line, sweeps a network into a store of sightings and finds a device in it. Batchrun runs one SQL script file against the database a UDL file describes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The Vendor column reads the IEEE registries; the ODBC drivers serve the database servers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ieee-data")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, tdsodbc, odbc-mdbtools, libsqliteodbc")
include(CPack)
