# zarvo_fuzz_target(<name> SOURCES files... LIBS targets... [BAD paths...] [PACK folders...])
#
# One fuzz target for a reader of outside input. SOURCES hold the entry point
#   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
# (return 0; it must not keep state between calls). Its seed corpus lives in
# tests/fuzz/corpus/<name>/ (a few small inputs, one per interesting shape); BAD names known-bad
# inputs, files or folders, usually under ${ZARVO_FIXTURES}/bad-input/. For a target that reads a
# whole folder, PACK names folders whose every subfolder is one known-bad input, packed into one
# byte string by the replay (format in replay_main.cpp).
#
# Every build makes fuzz_<name>_replay (the entry point plus replay_main.cpp) and the CTest test
# fuzz_<name>, which runs the corpus and the BAD inputs through the entry point once each; the
# target zarvo_fuzz_replays builds all of those programs.
# A build configured with clang and -DZARVO_FUZZ=ON (scripts/fuzz makes one in build-fuzz) also
# makes the libFuzzer program fuzz_<name> in <build>/fuzz/; `scripts/fuzz -t 60 <name>` runs it
# with the flags in tests/fuzz/<name>.options, if there is one.
function(zarvo_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;BAD;PACK" ${ARGN})
  set(corpus "${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${corpus}")
  endif()

  add_executable(fuzz_${name}_replay ${F_SOURCES})
  target_link_libraries(fuzz_${name}_replay PRIVATE zarvo_fuzz_replay_main ${F_LIBS})
  target_compile_definitions(fuzz_${name}_replay PRIVATE ZARVO_FIXTURES="${ZARVO_FIXTURES}")
  set(packed)
  if(F_PACK)
    set(packed --pack ${F_PACK})
  endif()
  add_test(NAME fuzz_${name} COMMAND fuzz_${name}_replay "${corpus}" ${F_BAD} ${packed})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 300)
  add_dependencies(zarvo_fuzz_replays fuzz_${name}_replay)

  if(ZARVO_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    target_compile_definitions(fuzz_${name} PRIVATE ZARVO_FIXTURES="${ZARVO_FIXTURES}")
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(zarvo_fuzz_all fuzz_${name})
  endif()
endfunction()

if(ZARVO_FUZZ AND NOT TARGET zarvo_fuzz_all)
  add_custom_target(zarvo_fuzz_all)
endif()
# Every replay program and nothing else: what the sanitizer run of the replays builds. The replay
# driver is compiled once for all of them.
if(NOT TARGET zarvo_fuzz_replays)
  add_custom_target(zarvo_fuzz_replays)
  add_library(zarvo_fuzz_replay_main OBJECT "${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp")
endif()
