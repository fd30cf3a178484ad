# platform_db: the database layer (UDL files, connection strings, SQLite and ODBC backends).
file(GLOB PL_DB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/database/*.cpp)
if(NOT PL_DB_SOURCES)
  message(FATAL_ERROR "platform_db: no source files in ${CMAKE_CURRENT_SOURCE_DIR}/database")
endif()
add_library(platform_db STATIC ${PL_DB_SOURCES})
target_link_libraries(platform_db PUBLIC platform PRIVATE SQLite::SQLite3 ODBC::ODBC)
