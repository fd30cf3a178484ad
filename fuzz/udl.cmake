# UDL reader and connection-string parser on arbitrary file contents.
pl_fuzz_target(udl SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_udl.cpp LIBS platform_db)
