# Version information: the service over real PE files made here with mingw-w64's windres, and
# over this test program's own ELF version section.
pl_gtest(test_verinfo SOURCES test_verinfo.cpp LIBS platform_verinfo)
pl_add_version_resource(test_verinfo
  FILE_DESCRIPTION "Version information tests"
  ORIGINAL_FILENAME "test_verinfo"
  PRODUCT_NAME "Portledger tests")

set(PL_VERINFO_PE_DIR ${CMAKE_CURRENT_BINARY_DIR}/verinfo)
# mingw-w64 (scripts/install-deps) is required: without it these tests would only skip.
find_program(PL_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_program(PL_MINGW_LD x86_64-w64-mingw32-ld REQUIRED)
# Each .rc becomes a tiny DLL whose .rsrc holds it. The last one is the .rc form of this
# program's own version resource, to compare with its ELF section.
set(fixtures)
foreach(rc swedish english two_translations no_product no_translation no_version
           ${CMAKE_CURRENT_BINARY_DIR}/test_verinfo_version)
  if(IS_ABSOLUTE ${rc})
    set(src ${rc}.rc)
    set(name self)
  else()
    set(src ${PL_TEST_DATA_DIR}/verinfo/${rc}.rc)
    set(name ${rc})
  endif()
  set(dll ${PL_VERINFO_PE_DIR}/${name}.dll)
  add_custom_command(OUTPUT ${dll}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PL_VERINFO_PE_DIR}
    COMMAND ${PL_WINDRES} -O coff -i ${src} -o ${PL_VERINFO_PE_DIR}/${name}.o
    COMMAND ${PL_MINGW_LD} -shared -e 0 -o ${dll} ${PL_VERINFO_PE_DIR}/${name}.o
    DEPENDS ${src}
    COMMENT "PE fixture ${name}.dll"
    VERBATIM)
  list(APPEND fixtures ${dll})
endforeach()
add_custom_target(verinfo_fixtures DEPENDS ${fixtures})
add_dependencies(test_verinfo verinfo_fixtures)

# portledger-cli's resource, read back through the same service.
add_dependencies(test_verinfo portledger-cli)
target_compile_definitions(test_verinfo PRIVATE
  PL_TEST_CLI_PROGRAM="$<TARGET_FILE:portledger-cli>"
  PL_VERINFO_PE_DIR="${PL_VERINFO_PE_DIR}"
  PL_VERINFO_DATA_DIR="${PL_TEST_DATA_DIR}/verinfo"
  PL_TEST_VERSION="${PROJECT_VERSION}"
  PL_TEST_COMPANY="${PROJECT_COMPANY}"
  PL_TEST_COPYRIGHT="${PROJECT_COPYRIGHT}")
