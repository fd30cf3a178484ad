# portledger-cli: its options, and its JSON and CSV output of agent texts.
pl_fuzz_target(cli_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cli_options.cpp LIBS portledger_cli)
pl_fuzz_target(cli_format SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cli_format.cpp LIBS portledger_cli)
