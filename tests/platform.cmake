pl_gtest(test_platform SOURCES test_platform.cpp LIBS platform)
pl_gtest(test_mac_address SOURCES test_mac_address.cpp LIBS platform)
