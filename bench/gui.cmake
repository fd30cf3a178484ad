# The window's responsiveness during a query: longest GUI-thread gap and the interim and final
# tree builds, against the demo switch (or a large synthetic one). Binds 127.0.0.x:161, so run
# it inside the private network namespace: scripts/netns-run build/bench/bench_gui_stall.
if(PL_GUI AND NOT PL_FUZZ)
  add_executable(bench_gui_stall bench_gui_stall.cpp)
  set_target_properties(bench_gui_stall PROPERTIES AUTOMOC ON)
  target_link_libraries(bench_gui_stall PRIVATE portledger_gui testagent Qt6::Test)
  target_compile_definitions(bench_gui_stall PRIVATE PL_DEMO_DIR="${CMAKE_SOURCE_DIR}/tools/demo")
endif()
