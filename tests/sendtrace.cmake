# A preloadable record of every datagram sent (PL_SEND_TRACE names the file), for tests that must
# show where packets went, and the test of the record itself.
add_library(pl_sendtrace SHARED SendTrace.c)
target_link_libraries(pl_sendtrace PRIVATE ${CMAKE_DL_LIBS})
pl_gtest(test_sendtrace OWN_MAIN SOURCES test_sendtrace.cpp LIBS ${CMAKE_DL_LIBS})
target_compile_definitions(test_sendtrace PRIVATE PL_SENDTRACE_LIB="${PL_SENDTRACE_PRELOAD}")
add_dependencies(test_sendtrace pl_sendtrace)
