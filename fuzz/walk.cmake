# A whole discovery run over a scripted hostile agent: the walk loop and the stages behind the
# walker interface, with no socket.
add_executable(fuzz_walk ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_walk.cpp)
target_link_libraries(fuzz_walk PRIVATE discovery snmp)
target_link_options(fuzz_walk PRIVATE -fsanitize=fuzzer)
