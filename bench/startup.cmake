# Start to first paint of the window, with the vendor registries installed, hidden, or read on the
# window's thread before it shows: build/bench/bench_startup [RUNS].
if(PL_GUI AND NOT PL_FUZZ)
  add_executable(bench_startup bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE portledger_gui)
endif()
