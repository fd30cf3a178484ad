add_executable(test_platform test_platform.cpp)
target_link_libraries(test_platform PRIVATE platform GTest::gtest_main)
gtest_discover_tests(test_platform)
