# The test agent's request decoder on arbitrary datagrams.
pl_fuzz_target(agent_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_agent_request.cpp LIBS testagent snmp)
