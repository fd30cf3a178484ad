# fuzz_verinfo: version resources in hostile PE/ELF images and raw VS_VERSIONINFO blobs.
add_executable(fuzz_verinfo ${CMAKE_CURRENT_LIST_DIR}/fuzz_verinfo.cpp)
target_link_libraries(fuzz_verinfo PRIVATE platform_verinfo)
target_link_options(fuzz_verinfo PRIVATE -fsanitize=fuzzer)
