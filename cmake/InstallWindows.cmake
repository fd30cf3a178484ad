# What the Windows installer holds, flat in the program's folder as Windows programs are: the three
# programs, the Qt, QtKeychain and SQLite DLLs with the plugins Qt loads (OpenSSL is linked in),
# the C++ runtime DLLs that Qt's DLLs import, and the IEEE registries for the Vendor column.
# `cmake --install build-windows --prefix DIR` lays it out; CPack's NSIS generator packs it.
set(PL_WIN_DEPS_BIN ${PL_WINDOWS_DEPS}/bin)
# scripts/windows-installer builds the programs it needs; packing need not build every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
install(TARGETS portledger batchrun portledger-cli RUNTIME DESTINATION .)
install(FILES ${PL_WIN_DEPS_BIN}/Qt6Core.dll ${PL_WIN_DEPS_BIN}/Qt6Gui.dll ${PL_WIN_DEPS_BIN}/Qt6Widgets.dll
              ${PL_WIN_DEPS_BIN}/libqt6keychain.dll ${PL_WIN_DEPS_BIN}/sqlite3.dll DESTINATION .)
install(FILES ${PL_WINDOWS_DEPS}/plugins/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${PL_WINDOWS_DEPS}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
install(FILES ${PL_WINDOWS_DEPS}/plugins/imageformats/qico.dll DESTINATION imageformats)

# The runtime of the compiler that built Qt: the programs themselves link it statically.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    # libwinpthread sits in the target's lib folder, which the compiler does not search for DLLs.
    set(path /usr/${PL_MINGW_TRIPLE}/lib/${dll})
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "The Windows installer needs ${dll}, which is not where the compiler says")
  endif()
  install(FILES ${path} DESTINATION .)
endforeach()

set(PL_IEEE_DATA /usr/share/ieee-data)
foreach(f oui.csv mam.csv oui36.csv iab.csv)
  if(NOT EXISTS ${PL_IEEE_DATA}/${f})
    message(FATAL_ERROR "The Windows installer needs ${PL_IEEE_DATA}/${f} (Debian's ieee-data)")
  endif()
  install(FILES ${PL_IEEE_DATA}/${f} DESTINATION ieee-data)
endforeach()
install(FILES README.md DESTINATION . RENAME README.txt)
install(FILES packaging/copyright DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Portledger)
set(CPACK_PACKAGE_VENDOR ${PROJECT_COMPANY})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "which device is plugged into which port of a managed switch")
set(CPACK_PACKAGE_FILE_NAME Portledger-${PROJECT_VERSION}-setup)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Portledger)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Portledger)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/packaging/copyright)
# One Start-menu entry each for the window programs.
set(CPACK_PACKAGE_EXECUTABLES Portledger Portledger Batchrun Batchrun)
set(CPACK_NSIS_DISPLAY_NAME Portledger)
set(CPACK_NSIS_PACKAGE_NAME Portledger)
set(CPACK_NSIS_INSTALLED_ICON_NAME Portledger.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# A 64-bit installer for 64-bit programs: into "Program Files", not "Program Files (x86)", and it
# runs where only 64-bit Windows programs can (wine64 without its 32-bit half).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
include(CPack)
