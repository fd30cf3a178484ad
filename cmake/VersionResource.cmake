# pl_add_version_resource(<target> FILE_DESCRIPTION <text> ORIGINAL_FILENAME <name>
#                         [PRODUCT_NAME <text>] [INTERNAL_NAME <name>] [TRANSLATION <8 hex digits>])
#
# Gives an executable its version resource, built from the project's version, company
# (PROJECT_COMPANY) and copyright (PROJECT_COPYRIGHT). The translation defaults to 041D04E4
# (Swedish, Windows-1252). On Windows an .rc file carries it; elsewhere mkverinfo writes the
# VS_VERSIONINFO blob into a generated source that puts it in the ".vt_version" section, where
# platform/VersionInfo.h finds it.
set(PL_VERSION_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionResource.rc.in)

function(pl_add_version_resource target)
  cmake_parse_arguments(ARG "" "FILE_DESCRIPTION;ORIGINAL_FILENAME;PRODUCT_NAME;INTERNAL_NAME;TRANSLATION" "" ${ARGN})
  if(NOT ARG_FILE_DESCRIPTION OR NOT ARG_ORIGINAL_FILENAME)
    message(FATAL_ERROR "pl_add_version_resource(${target}): FILE_DESCRIPTION and ORIGINAL_FILENAME are required")
  endif()
  if(NOT ARG_PRODUCT_NAME)
    set(ARG_PRODUCT_NAME ${PROJECT_NAME})
  endif()
  if(NOT ARG_INTERNAL_NAME)
    set(ARG_INTERNAL_NAME ${target})
  endif()
  if(NOT ARG_TRANSLATION)
    set(ARG_TRANSLATION 041D04E4)
  endif()

  # Four-part version text, as Windows programs show it: 1.0.0 -> 1.0.0.0
  set(ver ${PROJECT_VERSION})
  string(REPLACE "." ";" parts "${ver}")
  list(LENGTH parts n)
  while(n LESS 4)
    string(APPEND ver ".0")
    math(EXPR n "${n} + 1")
  endwhile()

  set(strings
    "CompanyName=${PROJECT_COMPANY}"
    "FileDescription=${ARG_FILE_DESCRIPTION}"
    "FileVersion=${ver}"
    "InternalName=${ARG_INTERNAL_NAME}"
    "LegalCopyright=${PROJECT_COPYRIGHT}"
    "OriginalFilename=${ARG_ORIGINAL_FILENAME}"
    "ProductName=${ARG_PRODUCT_NAME}"
    "ProductVersion=${ver}")

  # The .rc form is written on every platform: Windows builds it, and the tests compare it
  # with the generated section.
  string(REPLACE "." "," PL_VERSION_COMMAS "${ver}")
  string(SUBSTRING "${ARG_TRANSLATION}" 0 4 PL_VERSION_LANGUAGE)
  string(SUBSTRING "${ARG_TRANSLATION}" 4 4 PL_VERSION_CODEPAGE)
  set(PL_VERSION_TEXT ${ver})
  set(PL_VERSION_TRANSLATION ${ARG_TRANSLATION})
  set(PL_VERSION_DESCRIPTION ${ARG_FILE_DESCRIPTION})
  set(PL_VERSION_ORIGINAL ${ARG_ORIGINAL_FILENAME})
  set(PL_VERSION_INTERNAL ${ARG_INTERNAL_NAME})
  set(PL_VERSION_PRODUCT ${ARG_PRODUCT_NAME})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PL_VERSION_RESOURCE_TEMPLATE} ${rc} @ONLY)

  if(WIN32)
    target_sources(${target} PRIVATE ${rc})
  else()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND mkverinfo ${out} ${ver} ${ARG_TRANSLATION} ${strings}
      DEPENDS mkverinfo
      COMMENT "Version resource of ${target}"
      VERBATIM)
    target_sources(${target} PRIVATE ${out})
  endif()
endfunction()
