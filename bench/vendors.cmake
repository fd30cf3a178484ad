# Vendor names of MACs: loading the installed IEEE registries, and 10,000 lookups.
add_executable(bench_vendors bench_vendors.cpp)
target_link_libraries(bench_vendors PRIVATE discovery benchmark::benchmark)
