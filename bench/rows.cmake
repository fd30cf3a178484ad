# The toolkit-free row builder and portledger-cli's json output for 10,000 learnt MACs.
add_executable(bench_rows bench_rows.cpp)
target_link_libraries(bench_rows PRIVATE portledger_cli benchmark::benchmark)
