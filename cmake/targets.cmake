# One folder is one target, named for its path: core/base is core_base.

enable_testing()
add_custom_target(unit_tests)
add_custom_target(threaded_tests)
add_custom_target(release_tests)
add_custom_target(fuzzers)
add_custom_target(benchmarks)

# klv_library([PUBLIC targets...] [PRIVATE targets...] [TEST_LINKS targets...] [THREADED] [RELEASE_TESTS files...])
#
# Builds the current folder's sources, less main.cpp, into a static library, and its NAME_test.cpp files into
# one test program. THREADED runs those tests under ThreadSanitizer too. RELEASE_TESTS run on the build as it is
# shipped as well, for code that the optimiser has been seen to read otherwise than the sanitized builds do.
function(klv_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "THREADED" "" "PUBLIC;PRIVATE;TEST_LINKS;RELEASE_TESTS")
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${folder}")

  file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h)
  file(GLOB tests CONFIGURE_DEPENDS *_test.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")

  # The tree's root is on no include path. Each target shows its own folder alone, through a link, so that
  # including a header of a folder that is not linked fails to compile.
  set(view "${PROJECT_BINARY_DIR}/include/${name}")
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY "${view}/${parent}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${view}/${folder}" SYMBOLIC)

  add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC "${view}")
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})

  set(headers standard)
  if(folder MATCHES "/desktop")
    set(headers qt)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${headers}_pch)

  if(NOT KLV_SANITIZE)
    set(tests ${arg_RELEASE_TESTS})
  endif()
  if(tests)
    add_executable(${name}_test EXCLUDE_FROM_ALL ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${arg_PRIVATE} ${arg_TEST_LINKS} core_base_testing)
    target_precompile_headers(${name}_test REUSE_FROM ${headers}_test_pch)
    add_test(NAME ${name} COMMAND ${name}_test --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
  if(tests AND NOT KLV_SANITIZE)
    # Not among the programs in bin/.
    set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    add_dependencies(release_tests ${name}_test)
  elseif(tests)
    add_dependencies(unit_tests ${name}_test)
    if(arg_THREADED)
      add_dependencies(threaded_tests ${name}_test)
      set_tests_properties(${name} PROPERTIES LABELS threaded)
    endif()
    if(KLV_SANITIZE MATCHES "thread")
      set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/thread-sanitizer.supp")
    endif()
  endif()
endfunction()

# klv_fuzzer(NAME targets...) builds NAME.cpp as fuzz_NAME. A short, seeded run of it is one of the unit tests.
function(klv_fuzzer name)
  if(NOT KLV_SANITIZE MATCHES "address")
    return()
  endif()
  add_executable(fuzz_${name} EXCLUDE_FROM_ALL ${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${name})
  add_test(NAME fuzz_${name} COMMAND fuzz_${name} -runs=1000 -seed=1 -malloc_limit_mb=64)
endfunction()

# klv_benchmark(NAME targets...) builds NAME.cpp as bench_NAME.
function(klv_benchmark name)
  if(KLV_SANITIZE)
    return()
  endif()
  add_executable(bench_${name} EXCLUDE_FROM_ALL ${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${ARGN})
  add_dependencies(benchmarks bench_${name})
endfunction()
