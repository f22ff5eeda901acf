# Shared build helpers.

# tw_component(NAME DIR): add DIR when it exists and NAME is selected.
function(tw_component name dir)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    return()
  endif()
  if(TW_COMPONENTS STREQUAL "all" OR name IN_LIST TW_COMPONENTS)
    add_subdirectory(${dir})
  endif()
endfunction()

# Environment every test runs with: no desk, 96 DPI, pinned fonts.
set(TW_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QT_FONT_DPI=96"
  "TW_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "TW_BINARY_DIR=${CMAKE_BINARY_DIR}"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
)

# tw_add_test(NAME SOURCES a.cpp ... LIBS x y [TIMEOUT s] [LABELS l])
# One GoogleTest executable, registered with CTest as one test.
function(tw_add_test name)
  if(NOT TW_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tw_gtest_main)
  # Small helpers shared by tests (temporary folders and the like).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/common/testing)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77
    ENVIRONMENT "${TW_TEST_ENV}" LABELS "unit;${T_LABELS}")
endfunction()

# tw_add_benchmark(NAME SOURCES a.cpp ... LIBS x y)
# A Google Benchmark program; the test command runs it briefly so every
# comparison it prints shows in the CI log. Nothing is asserted on times.
function(tw_add_benchmark name)
  if(NOT TW_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/common/testing)
  if(TW_TESTS)
    add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.2)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
      ENVIRONMENT "${TW_TEST_ENV}" LABELS "bench")
  endif()
endfunction()
