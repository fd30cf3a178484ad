# Start-parameter parser: TvtParameters on arbitrary command-line texts.
add_executable(fuzz_parameters ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_parameters.cpp)
target_link_libraries(fuzz_parameters PRIVATE shared)
target_link_options(fuzz_parameters PRIVATE -fsanitize=fuzzer)
