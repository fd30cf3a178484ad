# Batchrun's script reader on arbitrary file contents. Its sources are compiled in here, as
# Batchrun's library needs Qt and the fuzz build has none.
pl_fuzz_target(script
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_script.cpp ${CMAKE_SOURCE_DIR}/batchrun/ScriptFile.cpp
          ${CMAKE_SOURCE_DIR}/batchrun/ScriptFile${PL_OS_SUFFIX}.cpp
  LIBS platform_verinfo platform)
