# Helpers, start parameters and the row builder.
add_executable(test_parameters test_parameters.cpp)
target_link_libraries(test_parameters PRIVATE shared GTest::gtest_main)
gtest_discover_tests(test_parameters)

add_executable(test_helpers test_helpers.cpp)
target_link_libraries(test_helpers PRIVATE shared GTest::gtest_main)
gtest_discover_tests(test_helpers)

add_executable(test_treerows test_treerows.cpp)
target_link_libraries(test_treerows PRIVATE discovery GTest::gtest_main)
gtest_discover_tests(test_treerows)
