# Where the system calls differ, each platform has its own file: NamePosix.cpp or NameWin32.cpp.
# PL_OS_SUFFIX names this build's half for the explicit source lists.
if(WIN32)
  set(PL_OS_SUFFIX Win32)
  set(PL_OTHER_OS_SUFFIX Posix)
else()
  set(PL_OS_SUFFIX Posix)
  set(PL_OTHER_OS_SUFFIX Win32)
endif()

# pl_folder_library(NAME [LIBS ...] [EXCLUDE ...]): one static library from the folder's *.cpp
# files (main.cpp files excluded). A folder without sources fails the configure step.
function(pl_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main[^/]*\\.cpp$")
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  # Only this platform's half of a split file.
  list(FILTER srcs EXCLUDE REGEX "${PL_OTHER_OS_SUFFIX}\\.cpp$")
  if(NOT srcs)
    message(FATAL_ERROR "${name}: no source files in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
