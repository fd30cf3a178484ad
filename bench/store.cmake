# The store of sightings: Find on 1,000,000 sightings and the store's size after 10 unchanged
# sweeps, on SQLite and (through bench/find-store, which starts the test server) PostgreSQL.
add_executable(bench_store bench_store.cpp)
target_link_libraries(bench_store PRIVATE store benchmark::benchmark)
