# Read by CTest (through a test include file that wendlemark_add_gtest
# writes): registers one test per GoogleTest suite of an executable, which
# runs that suite's cases in one process. Starting a test process costs more
# than most unit tests take, several times more under the sanitizers.
#
# wendlemark_register_suites(executable working_dir environment), the
# environment's variables separated by "|": the suites come from
# `executable --gtest_list_tests`, kept in a list next to the test file and
# made again when the executable is newer. Labels follow
# the suite's name (see wendlemark_testing.cmake).
function(wendlemark_register_suites executable working_dir environment)
  get_filename_component(name "${executable}" NAME)
  set(list_file "${working_dir}/${name}_suites.txt")
  if(NOT EXISTS "${list_file}" OR "${executable}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND "${executable}" --gtest_list_tests
      WORKING_DIRECTORY "${working_dir}"
      OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      # A test that fails says why: the listing's own error.
      add_test("${name}_NOT_LISTED" "${executable}" --gtest_list_tests)
      set_tests_properties("${name}_NOT_LISTED" PROPERTIES LABELS unit)
      return()
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites)
    foreach(line IN LISTS lines)
      # "Suite." or "Prefix/Suite.  # TypeParam = ...": a suite; "  Case": a case.
      if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        list(APPEND suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${list_file}" "${suites}")
  endif()
  file(READ "${list_file}" suites)
  foreach(suite IN LISTS suites)
    set(properties LABELS unit)
    foreach(marker Integration Keychain Slow Ui Xvfb)
      if(suite MATCHES "${marker}Test$")
        string(TOLOWER "${marker}" label)
        set(properties LABELS ${label})
      endif()
    endforeach()
    if(suite MATCHES "XvfbTest$")
      list(APPEND properties RESOURCE_LOCK x_display)
    endif()
    add_test("${suite}" "${executable}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES ${properties} WORKING_DIRECTORY "${working_dir}")
    if(environment)
      string(REPLACE "|" ";" variables "${environment}")
      set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${variables}")
    endif()
  endforeach()
endfunction()
