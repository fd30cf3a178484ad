# The map of a 500-switch generated sweep: Graphviz's layout, the Map view's drawing, the SVG, and
# the window's thread while the layout runs on its own. No network: build/bench/bench_map.
if(PL_GUI AND PL_MAP AND NOT PL_FUZZ)
  add_executable(bench_map bench_map.cpp)
  set_target_properties(bench_map PROPERTIES AUTOMOC ON)
  target_link_libraries(bench_map PRIVATE portledger_gui netmap Qt6::Test)
endif()
