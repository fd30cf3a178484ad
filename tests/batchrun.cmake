# Batchrun's window (Qt Test, offscreen) against SQLite files and the PostgreSQL server that
# scripts/run-ctest starts (found through PL_SERVERS_ENV).
if(NOT PL_GUI)
  return()
endif()

# Two entries, so that ctest runs the window checks beside the database runs.
pl_qtest(test_batchrun SOURCES test_batchrun.cpp LIBS batchrun_gui db_test_support
         RUN test_batchrun_window windowAsDesigned anchors tabOrderStartsAtUdl statusPanels dialogsFilterAndExtension
             parametersFillFields browse
         RUN test_batchrun_runs lineEndsBecomeCrLf scriptCodePage emptyScript unreadableScript
             twoPressesTwoConnections scriptErrorShowsDatabaseText nulByteRunsNothing connectionString udlFailures
             demoInventoryExample enterRuns longRunKeepsTheWindowResponsive)
# Its own version section, read by the window's status bar as in the program.
pl_add_version_resource(test_batchrun FILE_DESCRIPTION "Batchrun tests" ORIGINAL_FILENAME "test_batchrun"
                        PRODUCT_NAME "Batchrun")
target_compile_definitions(test_batchrun PRIVATE
  PL_TEST_VERSION="${PROJECT_VERSION}"
  PL_TEST_COPYRIGHT="${PROJECT_COPYRIGHT}"
  PL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
