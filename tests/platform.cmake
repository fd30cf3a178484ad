pl_gtest(test_platform SOURCES test_platform.cpp LIBS platform)
