# platform_db: the database layer (UDL files, connection strings, SQLite and ODBC backends).
file(GLOB PL_DB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/database/*.cpp)
if(PL_DB_SOURCES)
  add_library(platform_db STATIC ${PL_DB_SOURCES})
  target_link_libraries(platform_db PUBLIC platform PRIVATE SQLite::SQLite3 ODBC::ODBC)
else()
  add_library(platform_db INTERFACE)
  target_link_libraries(platform_db INTERFACE platform)
endif()
