# Inventory: 100,000-row load from SQLite; 10,000 lookups, index beside the linear walk.
add_executable(bench_inventory bench_inventory.cpp)
target_link_libraries(bench_inventory PRIVATE app SQLite::SQLite3 benchmark::benchmark)
