# platform_db: the database layer (UDL files, connection strings, SQLite and ODBC backends).
file(GLOB PL_DB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/database/*.cpp)
list(FILTER PL_DB_SOURCES EXCLUDE REGEX "${PL_OTHER_OS_SUFFIX}\\.cpp$")
if(WIN32 AND NOT PL_WINDOWS_DEPS)
  # SQLite files open through the SQLite ODBC driver there (SqliteBackendWin32.cpp).
  list(FILTER PL_DB_SOURCES EXCLUDE REGEX "/SqliteBackend\\.cpp$")
else()
  list(FILTER PL_DB_SOURCES EXCLUDE REGEX "/SqliteBackendWin32\\.cpp$")
endif()
if(NOT PL_DB_SOURCES)
  message(FATAL_ERROR "platform_db: no source files in ${CMAKE_CURRENT_SOURCE_DIR}/database")
endif()
add_library(platform_db STATIC ${PL_DB_SOURCES})
if(WIN32)
  # The import library by name: FindODBC's -Wl,-Bstatic/-Bdynamic pair would leave the C++ runtime
  # that follows it as DLLs.
  target_link_libraries(platform_db PUBLIC platform PRIVATE odbc32)
  if(PL_WINDOWS_DEPS)
    target_link_libraries(platform_db PRIVATE SQLite::SQLite3)
  endif()
else()
  target_link_libraries(platform_db PUBLIC platform PRIVATE ODBC::ODBC SQLite::SQLite3)
endif()
