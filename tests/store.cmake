# The store of sightings on SQLite and on the PostgreSQL server that scripts/run-ctest starts,
# and the Find text's notations.
pl_gtest(test_store SOURCES test_store.cpp test_find_text.cpp LIBS store db_test_support Threads::Threads)
pl_gtest(test_cli_find SOURCES test_cli_find.cpp LIBS portledger_cli db_test_support)
