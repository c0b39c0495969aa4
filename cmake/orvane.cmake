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

# orvane_depends_if_built(target deps...): deps are built first where this
# build has them (the font and icon builders live in tools/, which a partial
# build may leave out).
function(orvane_depends_if_built target)
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      add_dependencies(${target} ${dep})
    endif()
  endforeach()
endfunction()

# orvane_test(NAME sources... [FONTS] [ICONS] [OUTSIDE] [DEPS libs...] [GOLDEN_SUITES suites...])
# One GoogleTest executable per test folder. Each of its suites is a test of
# the suite's name (see orvane_suites.cmake), listed when ctest runs, so a
# build never has to run test binaries: a suite's cases run in one process,
# so a set-up shared by the suite (a started program with the demo played)
# runs once, and no case pays a process start of its own. The suites named
# in GOLDEN_SUITES compare with golden files and carry the label golden.
# Every suite carries the label outside when the binary is OUTSIDE (its
# cases start a virtual X server), else fast: `ctest -L fast` runs all that
# needs no X server, and test.sh shuffles the binaries of those suites.
# FONTS: the tests find the built fonts at ORVANE_TEST_FONT_DIR, and
# ORVANE_TEST_HAVE_FONTS says whether this build makes them; ICONS: the
# built icons at ORVANE_TEST_ICON_DIR.
function(orvane_test name)
  cmake_parse_arguments(ARG "FONTS;ICONS;OUTSIDE" "" "SOURCES;DEPS;GOLDEN_SUITES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Where tests find the source tree (fixtures) and the built programs.
  target_compile_definitions(${name} PRIVATE
    ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORVANE_BIN_DIR="${ORVANE_BIN_DIR}")
  if(ARG_FONTS)
    target_compile_definitions(${name} PRIVATE ORVANE_TEST_FONT_DIR="${CMAKE_BINARY_DIR}/fonts")
    if(TARGET orvane_fonts)
      add_dependencies(${name} orvane_fonts)
      target_compile_definitions(${name} PRIVATE ORVANE_TEST_HAVE_FONTS=1)
    else()
      target_compile_definitions(${name} PRIVATE ORVANE_TEST_HAVE_FONTS=0)
    endif()
  endif()
  if(ARG_ICONS)
    target_compile_definitions(${name} PRIVATE ORVANE_TEST_ICON_DIR="${CMAKE_BINARY_DIR}/icons")
    orvane_depends_if_built(${name} orvane_icons)
  endif()
  set(kind fast)
  if(ARG_OUTSIDE)
    set(kind outside)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  # Longer than a single case may take: a whole suite is one test.
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(orvane_binary [==[$<TARGET_FILE:${name}>]==])
set(orvane_list [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(orvane_dir [==[${CMAKE_BINARY_DIR}/tests]==])
set(orvane_timeout 1500)
set(orvane_golden_suites [==[${ARG_GOLDEN_SUITES}]==])
set(orvane_kind ${kind})
include([==[${CMAKE_SOURCE_DIR}/cmake/orvane_suites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# orvane_bench(NAME sources... [FONTS] [OWN_MAIN] [DEPS libs...])
# FONTS: the bench finds the built fonts at ORVANE_BENCH_FONT_DIR; OWN_MAIN:
# the bench has a main of its own.
function(orvane_bench name)
  cmake_parse_arguments(ARG "FONTS;OWN_MAIN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(ARG_FONTS)
    target_compile_definitions(${name} PRIVATE ORVANE_BENCH_FONT_DIR="${CMAKE_BINARY_DIR}/fonts")
    orvane_depends_if_built(${name} orvane_fonts)
  endif()
endfunction()
