# platform_verinfo: the version-information service (VS_VERSIONINFO in PE resources and in our
# ELF section) and the writer behind mkverinfo, the build-time generator of that section.
add_library(platform_verinfo STATIC
  ${CMAKE_CURRENT_LIST_DIR}/vtVerInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnsiText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LanguageNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionInfoWriter.cpp)
target_link_libraries(platform_verinfo PUBLIC platform)

# Host tool run by pl_add_version_resource (cmake/VersionResource.cmake).
add_executable(mkverinfo ${CMAKE_CURRENT_LIST_DIR}/main_mkverinfo.cpp)
target_link_libraries(mkverinfo PRIVATE platform_verinfo)
