# The test agent's .snmprec reader on arbitrary text.
pl_fuzz_target(snmprec SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_snmprec.cpp LIBS testagent)
