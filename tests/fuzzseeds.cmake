# The fuzz targets as plain programs that replay their seed corpora (tests fuzzseeds.<name>):
# a seed that crashes fails the test run even where clang and libFuzzer are not used.
add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
