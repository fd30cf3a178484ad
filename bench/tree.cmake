# BuildTree of the result tree widget for a large switch (offscreen Qt).
if(PL_GUI)
  add_executable(bench_tree bench_tree.cpp)
  target_link_libraries(bench_tree PRIVATE portledger_tree benchmark::benchmark)
endif()
