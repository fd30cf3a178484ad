# The result tree widget (Qt Test, offscreen; no network).
if(PL_GUI)
  foreach(t test_tree test_tree_columns)
    pl_qtest(${t} TIMEOUT 60 SOURCES ${t}.cpp tree_fixture.h LIBS portledger_tree)
  endforeach()
endif()
