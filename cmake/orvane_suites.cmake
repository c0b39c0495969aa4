# Run by ctest (see orvane_test): one test per GoogleTest suite of a test
# binary, named as the suite, running the suite's cases in one process in
# their declared order. The binary's suites are listed again only when it
# is newer than the list. A suite name that another binary's suite took
# already gets the binary's name after a colon.
#
# Set by the caller: orvane_binary, orvane_list (the list's file),
# orvane_dir (the tests' working directory), orvane_timeout,
# orvane_golden_suites (the suites that compare with golden files: they get
# the label golden, and ORVANE_GOLDEN_LABEL tells each suite whether it has
# it; a named suite the binary lacks is a failing test), orvane_kind (the
# label of every test here: fast, or outside for those that need X).

# ctest reads this without the project's policies (IN_LIST).
cmake_policy(VERSION 3.20)

if(NOT EXISTS "${orvane_binary}")
  # Not built: the test fails as a missing program does.
  get_filename_component(orvane_name "${orvane_binary}" NAME)
  add_test("${orvane_name}_NOT_BUILT" "${orvane_binary}")
  set_tests_properties("${orvane_name}_NOT_BUILT" PROPERTIES LABELS "${orvane_kind}")
  return()
endif()

if(NOT EXISTS "${orvane_list}" OR "${orvane_binary}" IS_NEWER_THAN "${orvane_list}")
  execute_process(COMMAND "${orvane_binary}" --gtest_list_tests
                  WORKING_DIRECTORY "${orvane_dir}"
                  OUTPUT_VARIABLE orvane_listing
                  ERROR_VARIABLE orvane_errors
                  RESULT_VARIABLE orvane_status)
  if(NOT orvane_status EQUAL 0)
    get_filename_component(orvane_name "${orvane_binary}" NAME)
    message(WARNING "${orvane_binary} --gtest_list_tests failed (${orvane_status}):\n${orvane_errors}")
    add_test("${orvane_name}_CANNOT_LIST" "${orvane_binary}" --gtest_list_tests)
    set_tests_properties("${orvane_name}_CANNOT_LIST" PROPERTIES LABELS "${orvane_kind}")
    return()
  endif()
  set(orvane_suites "")
  string(REPLACE "\n" ";" orvane_lines "${orvane_listing}")
  foreach(orvane_line IN LISTS orvane_lines)
    # "Suite." or "Prefix/Suite.  # TypeParam = ..."; cases are indented.
    if(orvane_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND orvane_suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES orvane_suites)
  file(WRITE "${orvane_list}" "set(orvane_suites [==[${orvane_suites}]==])\n")
endif()

include("${orvane_list}")
get_filename_component(orvane_name "${orvane_binary}" NAME)
foreach(orvane_suite IN LISTS orvane_suites)
  set(orvane_test "${orvane_suite}")
  get_property(orvane_taken GLOBAL PROPERTY orvane_suite_names)
  if(orvane_test IN_LIST orvane_taken)
    set(orvane_test "${orvane_suite}:${orvane_name}")
  endif()
  set_property(GLOBAL APPEND PROPERTY orvane_suite_names "${orvane_test}")
  add_test("${orvane_test}" "${orvane_binary}" "--gtest_filter=${orvane_suite}.*")
  set(orvane_golden 0)
  set(orvane_labels "${orvane_kind}")
  if(orvane_suite IN_LIST orvane_golden_suites)
    set(orvane_golden 1)
    list(APPEND orvane_labels golden)
  endif()
  set_tests_properties("${orvane_test}" PROPERTIES LABELS "${orvane_labels}")
  # A suite renamed away would otherwise pass with no case run.
  set_tests_properties("${orvane_test}" PROPERTIES
    WORKING_DIRECTORY "${orvane_dir}"
    ENVIRONMENT "ORVANE_DISPLAY=headless;ORVANE_GOLDEN_LABEL=${orvane_golden}"
    TIMEOUT "${orvane_timeout}"
    FAIL_REGULAR_EXPRESSION "Running 0 tests")
endforeach()
foreach(orvane_suite IN LISTS orvane_golden_suites)
  if(NOT orvane_suite IN_LIST orvane_suites)
    add_test("${orvane_name}_NO_GOLDEN_SUITE_${orvane_suite}" "${orvane_binary}" "--gtest_filter=${orvane_suite}.*")
    set_tests_properties("${orvane_name}_NO_GOLDEN_SUITE_${orvane_suite}" PROPERTIES
      WORKING_DIRECTORY "${orvane_dir}" FAIL_REGULAR_EXPRESSION "Running 0 tests"
      LABELS "${orvane_kind};golden")
  endif()
endforeach()
