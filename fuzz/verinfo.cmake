# fuzz_verinfo: version resources in hostile PE/ELF images and raw VS_VERSIONINFO blobs.
# Besides the bare blob in fuzz/corpus/verinfo, the build makes whole images for the seeds, so
# that the fuzzer starts inside the PE and ELF readers: DLLs of the test .rc files as 64-bit
# and 32-bit PE, and ELF objects (64-bit and 32-bit) that hold the version section.
set(seeds ${PL_FUZZ_SEED_DIR}/verinfo)
set(work ${CMAKE_CURRENT_BINARY_DIR}/verinfo_seeds)
add_executable(pe32seed ${CMAKE_CURRENT_LIST_DIR}/pe32seed.cpp)

set(outputs ${seeds}/section64.o ${seeds}/section32.o)
add_custom_command(OUTPUT ${outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds} ${work}
  COMMAND mkverinfo ${work}/section.cpp 1.2.3.4 040904E4 CompanyName=Veltrana ProductName=Seed
  COMMAND ${CMAKE_CXX_COMPILER} -c -O0 -g0 -o ${seeds}/section64.o ${work}/section.cpp
  COMMAND ${CMAKE_OBJCOPY} -O elf32-i386 ${seeds}/section64.o ${seeds}/section32.o
  DEPENDS mkverinfo
  COMMENT "ELF seeds of fuzz_verinfo"
  VERBATIM)

find_program(PL_FUZZ_WINDRES x86_64-w64-mingw32-windres)
find_program(PL_FUZZ_MINGW_LD x86_64-w64-mingw32-ld)
if(PL_FUZZ_WINDRES AND PL_FUZZ_MINGW_LD)
  foreach(rc swedish two_translations no_translation)
    set(src ${CMAKE_SOURCE_DIR}/tests/data/verinfo/${rc}.rc)
    add_custom_command(OUTPUT ${seeds}/${rc}64.dll ${seeds}/${rc}32.dll
      COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds} ${work}
      COMMAND ${PL_FUZZ_WINDRES} -O coff -i ${src} -o ${work}/${rc}.o
      COMMAND ${PL_FUZZ_MINGW_LD} -shared -e 0 -s -o ${seeds}/${rc}64.dll ${work}/${rc}.o
      COMMAND pe32seed ${seeds}/${rc}64.dll ${seeds}/${rc}32.dll
      DEPENDS ${src} pe32seed
      COMMENT "PE seeds ${rc}64.dll and ${rc}32.dll of fuzz_verinfo"
      VERBATIM)
    list(APPEND outputs ${seeds}/${rc}64.dll ${seeds}/${rc}32.dll)
  endforeach()
else()
  message(WARNING "mingw-w64 windres/ld not found: fuzz_verinfo gets no PE seeds")
endif()
add_custom_target(fuzz_verinfo_seeds DEPENDS ${outputs})

pl_fuzz_target(verinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_verinfo.cpp LIBS platform_verinfo
               GENERATED fuzz_verinfo_seeds)
