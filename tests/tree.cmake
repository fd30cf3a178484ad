# The result tree widget (Qt Test, offscreen; no network).
if(PL_GUI)
  add_executable(test_tree test_tree.cpp)
  set_target_properties(test_tree PROPERTIES AUTOMOC ON)
  target_link_libraries(test_tree PRIVATE portledger_tree Qt6::Test)
  add_test(NAME test_tree COMMAND test_tree)
  set_tests_properties(test_tree PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
endif()
