# UDL reader and connection-string parser on arbitrary file contents.
add_executable(fuzz_udl ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_udl.cpp)
target_link_libraries(fuzz_udl PRIVATE platform_db)
target_link_options(fuzz_udl PRIVATE -fsanitize=fuzzer)
