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
  # No test sees the machine's own serial ports: tests run side by side, and
  # a real port (or a console on it) is nobody's drive.
  "TW_SYS_CLASS_TTY=${CMAKE_BINARY_DIR}/no-system-ports"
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

# tw_quiet_test(NAME [ALONE] [SHARDS n]): the test NAME of this folder times
# the program against simulated drives, waiting on them nearly all the time
# (it uses almost none of the machine), and takes long. The unit label runs
# all such tests in one test, quiet_timing_tests (tw_add_quiet_group), side
# by side and with nothing else, so that together they take the time of the
# longest and each has a quiet machine. On its own the test has the label
# quiet; ALONE: its bounds need a quiet machine, and on its own it runs
# alone (RUN_SERIAL). SHARDS: in the group the program runs as n programs,
# each with its share of the test cases (GoogleTest's sharding).
function(tw_quiet_test name)
  if(NOT TEST ${name})
    return()
  endif()
  cmake_parse_arguments(Q "ALONE" "SHARDS" "" ${ARGN})
  if(NOT Q_SHARDS)
    set(Q_SHARDS 1)
  endif()
  get_test_property(${name} TIMEOUT _timeout)
  get_test_property(${name} ENVIRONMENT _env)
  if(NOT _env STREQUAL TW_TEST_ENV)
    message(FATAL_ERROR "tw_quiet_test: ${name} has an environment of its own")
  endif()
  set_tests_properties(${name} PROPERTIES RUN_SERIAL ${Q_ALONE} LABELS quiet)
  set_property(GLOBAL APPEND PROPERTY TW_QUIET_TESTS "${name}|${CMAKE_CURRENT_BINARY_DIR}|${_timeout}|${Q_SHARDS}")
endfunction()

# tw_add_quiet_group(): the test quiet_timing_tests, which runs every test
# given to tw_quiet_test at once (each shard a program of its own), each in
# its folder and with its time-out (scripts/run-together); it fails when one
# of them fails. Called once, after every folder.
function(tw_add_quiet_group)
  get_property(_members GLOBAL PROPERTY TW_QUIET_TESTS)
  if(NOT _members)
    return()
  endif()
  set(_args)
  set(_longest 0)
  foreach(_member ${_members})
    string(REPLACE "|" ";" _fields "${_member}")
    list(GET _fields 0 _test)
    list(GET _fields 1 _dir)
    list(GET _fields 2 _timeout)
    list(GET _fields 3 _shards)
    if(_shards EQUAL 1)
      list(APPEND _args --member ${_test} ${_dir} ${_timeout} -- $<TARGET_FILE:${_test}> --gtest_color=no)
    else()
      math(EXPR _last "${_shards} - 1")
      foreach(_shard RANGE ${_last})
        list(APPEND _args --member ${_test}:${_shard}/${_shards} ${_dir} ${_timeout} --
             ${CMAKE_COMMAND} -E env GTEST_TOTAL_SHARDS=${_shards} GTEST_SHARD_INDEX=${_shard}
             $<TARGET_FILE:${_test}> --gtest_color=no)
      endforeach()
    endif()
    if(_timeout GREATER _longest)
      set(_longest ${_timeout})
    endif()
  endforeach()
  math(EXPR _timeout "${_longest} + 60")
  add_test(NAME quiet_timing_tests COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/run-together ${_args})
  set_tests_properties(quiet_timing_tests PROPERTIES TIMEOUT ${_timeout} RUN_SERIAL TRUE
    ENVIRONMENT "${TW_TEST_ENV}" LABELS unit)
endfunction()

# tw_add_desk_size_tests(NAME [TIMEOUT s]): runs the test executable NAME_test
# again on each common desk size, the offscreen screen set from a
# configuration file (NAME_1280x800_test, NAME_1920x1080_test).
function(tw_add_desk_size_tests name)
  if(NOT TW_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  foreach(_screen 1280x800 1920x1080)
    add_test(NAME ${name}_${_screen}_test COMMAND ${name}_test --gtest_color=no)
    set_tests_properties(${name}_${_screen}_test PROPERTIES TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77 LABELS unit
      ENVIRONMENT "${TW_TEST_ENV};QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/common/testing/screens/${_screen}.json")
  endforeach()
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

# tw_add_fuzzer(NAME SOURCES a.cpp ... HEADERS a.h ... CORPUS dir [SECONDS s] [RUNS n]
#               [INCLUDES dir ...] [LIBS name ...] [QT MOC a.h ...])
# A libFuzzer target built with clang directly on its sources (the main
# build may use another compiler), with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a test that runs it for a few seconds over
# its seed corpus. The runs start from the same seed every time, each in a
# folder of its own (kept, with what the fuzzer wrote, when the run fails):
# a failure shows again on the next run. RUNS: the test makes that many
# inputs whatever the machine's load (SECONDS then only bounds it), so every
# run tries the same inputs. Sources, headers and include folders are relative to the
# calling folder. LIBS: system libraries linked as -lname.
# QT: the target uses Qt Widgets (compiled position-independent against the
# installed Qt, the MOC headers run through moc); its runs skip the leak
# check, which would count the caches of the uninstrumented Qt libraries.
# Without clang and the fuzzer runtime the test reports itself skipped.
function(tw_add_fuzzer name)
  if(NOT TW_TESTS)
    return()
  endif()
  cmake_parse_arguments(F "QT" "CORPUS;SECONDS;RUNS" "SOURCES;HEADERS;INCLUDES;MOC;LIBS" ${ARGN})
  set(_limit)
  if(F_RUNS)
    if(NOT F_SECONDS)
      set(F_SECONDS 100)
    endif()
    set(_limit "-runs=${F_RUNS} ")
  elseif(NOT F_SECONDS)
    set(F_SECONDS 5)
  endif()
  find_program(TW_CLANGXX NAMES clang++ clang++-14)
  # Probed once per configure run.
  get_property(_probed GLOBAL PROPERTY TW_FUZZ_OK SET)
  if(NOT _probed)
    set(_ok FALSE)
    if(TW_CLANGXX)
      # clang alone is not enough: the fuzzer and sanitizer runtimes must link.
      set(_probe ${CMAKE_BINARY_DIR}/fuzz-probe.cpp)
      file(WRITE ${_probe} "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
      execute_process(COMMAND ${TW_CLANGXX} -fsanitize=fuzzer,address,undefined ${_probe} -o ${CMAKE_BINARY_DIR}/fuzz-probe
        RESULT_VARIABLE _probe_rc OUTPUT_QUIET ERROR_QUIET)
      if(_probe_rc EQUAL 0)
        set(_ok TRUE)
      endif()
    endif()
    set_property(GLOBAL PROPERTY TW_FUZZ_OK ${_ok})
  endif()
  get_property(_fuzz_ok GLOBAL PROPERTY TW_FUZZ_OK)
  if(_fuzz_ok)
    set(_bin ${CMAKE_BINARY_DIR}/bin/${name})
    list(TRANSFORM F_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _paths)
    list(TRANSFORM F_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _headers)
    list(TRANSFORM F_INCLUDES PREPEND -I${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _includes)
    list(TRANSFORM F_LIBS PREPEND -l OUTPUT_VARIABLE _libs)
    set(_qt_includes)
    set(_qt_libs)
    set(_run_options)
    set(_run_env)
    if(F_QT)
      find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
      foreach(_h ${F_MOC})
        get_filename_component(_base ${_h} NAME_WE)
        set(_moc ${CMAKE_CURRENT_BINARY_DIR}/${name}-moc/moc_${_base}.cpp)
        add_custom_command(OUTPUT ${_moc}
          COMMAND $<TARGET_FILE:Qt6::moc> ${CMAKE_CURRENT_SOURCE_DIR}/${_h} -o ${_moc}
          DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_h}
          VERBATIM)
        list(APPEND _paths ${_moc})
      endforeach()
      set(_qt_includes -fPIC)
      foreach(_lib Core Gui Widgets)
        list(APPEND _qt_includes "-I$<JOIN:$<TARGET_PROPERTY:Qt6::${_lib},INTERFACE_INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>")
        list(APPEND _qt_libs $<TARGET_FILE:Qt6::${_lib}>)
      endforeach()
      set(_run_options -detect_leaks=0)
      set(_run_env "ASAN_OPTIONS=detect_leaks=0 ")
    endif()
    # Each source is its own compile step (through the compiler cache when
    # there is one), so that the build runs them side by side; the program
    # is linked from their objects.
    set(_flags -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    set(_objs)
    set(_index 0)
    foreach(_src ${_paths})
      get_filename_component(_base ${_src} NAME_WE)
      set(_obj ${CMAKE_CURRENT_BINARY_DIR}/${name}-obj/${_index}-${_base}.o)
      math(EXPR _index "${_index} + 1")
      add_custom_command(OUTPUT ${_obj}
        COMMAND ${CCACHE_PROGRAM} ${TW_CLANGXX} ${_flags} -I${CMAKE_CURRENT_SOURCE_DIR} ${_includes} ${_qt_includes}
                -MD -MF ${_obj}.d -c ${_src} -o ${_obj}
        DEPENDS ${_src} ${_headers}
        DEPFILE ${_obj}.d
        COMMENT "Building the fuzzer ${name}: ${_base} with clang"
        COMMAND_EXPAND_LISTS
        VERBATIM)
      list(APPEND _objs ${_obj})
    endforeach()
    add_custom_command(OUTPUT ${_bin}
      COMMAND ${TW_CLANGXX} ${_flags} ${_objs} ${_qt_libs} ${_libs} -o ${_bin}
      DEPENDS ${_objs}
      COMMENT "Linking the fuzzer ${name} with clang"
      COMMAND_EXPAND_LISTS
      VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${_bin})
    set(_work ${CMAKE_CURRENT_BINARY_DIR}/${name}-work)
    set(_corpus ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
    add_test(NAME ${name}
      COMMAND sh -c "w=$(mktemp -d '${_work}.XXXXXX') || exit 1; ${_run_env}'${_bin}' -seed=1 ${_limit}-max_total_time=${F_SECONDS} -rss_limit_mb=2048 ${_run_options} -artifact_prefix=\"$w/\" \"$w\" '${_corpus}'; rc=$?; if [ $rc -eq 0 ]; then rm -rf \"$w\"; else echo \"${name}: inputs and findings kept in $w\"; fi; exit $rc")
  else()
    add_test(NAME ${name}
      COMMAND sh -c "echo '${name}: SKIPPED, clang++ with libFuzzer is not available (install clang and libclang-rt-14-dev)'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 ENVIRONMENT "${TW_TEST_ENV}" LABELS "unit;fuzz")
endfunction()
