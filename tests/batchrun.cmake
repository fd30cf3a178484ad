# Batchrun's window (Qt Test, offscreen) against SQLite files and the PostgreSQL server that
# scripts/run-ctest starts (found through PL_SERVERS_ENV).
if(NOT PL_GUI)
  return()
endif()

add_executable(test_batchrun test_batchrun.cpp)
set_target_properties(test_batchrun PROPERTIES AUTOMOC ON)
target_link_libraries(test_batchrun PRIVATE batchrun_gui db_test_support Qt6::Test)
# Its own version section, read by the window's status bar as in the program.
pl_add_version_resource(test_batchrun FILE_DESCRIPTION "Batchrun tests" ORIGINAL_FILENAME "test_batchrun"
                        PRODUCT_NAME "Batchrun")
target_compile_definitions(test_batchrun PRIVATE
  PL_TEST_VERSION="${PROJECT_VERSION}"
  PL_TEST_COPYRIGHT="${PROJECT_COPYRIGHT}"
  PL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# Two entries, so that ctest runs the window checks beside the database runs.
add_test(NAME test_batchrun_window COMMAND test_batchrun windowAsDesigned anchors tabOrderStartsAtUdl statusPanels
                                           dialogsFilterAndExtension parametersFillFields browse)
add_test(NAME test_batchrun_runs COMMAND test_batchrun lineEndsBecomeCrLf scriptCodePage emptyScript unreadableScript
                                         twoPressesTwoConnections scriptErrorShowsDatabaseText nulByteRunsNothing
                                         connectionString udlFailures demoInventoryExample enterRuns)
set_tests_properties(test_batchrun_window test_batchrun_runs PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
