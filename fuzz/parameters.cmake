# Start-parameter parser: TvtParameters on arbitrary command-line texts.
pl_fuzz_target(parameters SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_parameters.cpp LIBS platform)
