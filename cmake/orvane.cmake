# Helpers shared by every folder's CMakeLists.

function(orvane_folder_enabled folder out)
  if(ORVANE_ONLY STREQUAL "")
    set(${out} TRUE PARENT_SCOPE)
  elseif(folder IN_LIST ORVANE_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# orvane_library(NAME sources... [DEPS libs...])
# One static library per subsystem folder; the repository root is the include
# root, so headers are included as "core/object.h".
function(orvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# orvane_test(NAME sources... [DEPS libs...] [WHOLE_SUITES suites...])
# One GoogleTest executable per test folder; cases are listed when ctest runs,
# so a build never has to run test binaries. Each case is a test of its own,
# but for the suites named in WHOLE_SUITES: those set up something costly
# once for all their cases (a started program with the demo played), so
# each runs as one test of its suite's name, its cases in one process.
function(orvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;WHOLE_SUITES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Where tests find the source tree (fixtures) and the built programs.
  target_compile_definitions(${name} PRIVATE
    ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORVANE_BIN_DIR="${ORVANE_BIN_DIR}")
  set(apart "")
  foreach(suite IN LISTS ARG_WHOLE_SUITES)
    list(APPEND apart "${suite}.*")
    add_test(NAME ${suite} COMMAND ${name} --gtest_filter=${suite}.*
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Longer than a single case may take: the whole suite is one test. A
    # suite renamed away would otherwise pass with no case run.
    set_tests_properties(${suite} PROPERTIES ENVIRONMENT "ORVANE_DISPLAY=headless" TIMEOUT 1500
                         FAIL_REGULAR_EXPRESSION "Running 0 tests")
  endforeach()
  if(apart)
    list(JOIN apart ":" apart)
    set(apart "-${apart}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "${apart}"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "ORVANE_DISPLAY=headless")
endfunction()

# orvane_bench(NAME sources... [DEPS libs...])
function(orvane_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
