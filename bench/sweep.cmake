# A sweep of 50 generated switches at 1, 4, 8 and 16 at once against the same switches queried
# one after another: `cmake --build B --target bench_sweep`. Agents in process on 127.0.2.N,
# inside a private network namespace.
if(NOT PL_FUZZ)
  add_executable(bench_sweep_run bench_sweep.cpp)
  target_link_libraries(bench_sweep_run PRIVATE sweep testagent)
  add_custom_target(bench_sweep
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run $<TARGET_FILE:bench_sweep_run> --repeats 2
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-run $<TARGET_FILE:bench_sweep_run> --delay-ms 0 --repeats 2
    DEPENDS bench_sweep_run
    USES_TERMINAL
    COMMENT "Sweep of 50 switches at 1, 4, 8 and 16 at once vs one after another")
endif()
