# A whole discovery run over a scripted hostile agent: the walk loop and the stages behind the
# walker interface, with no socket.
pl_fuzz_target(walk SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_walk.cpp LIBS discovery snmp)
