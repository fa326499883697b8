# Test registration shared by every package.
#
# Each package has one GoogleTest executable. Its suites are sorted into CTest
# labels by name:
#   *IntegrationTest  -> "integration" (needs a real server started by scripts/test)
#   *KeychainTest     -> "keychain"    (needs a Secret Service on a private D-Bus)
#   *SlowTest         -> "slow"        (takes seconds on purpose, e.g. lock timeouts)
#   *UiTest           -> "ui"          (Qt Quick, offscreen)
#   *XvfbTest         -> "xvfb"        (windows, tray, pixels: needs an X display; scripts/test
#                                        runs them under xvfb-run, one at a time, as they share it)
#   everything else   -> "unit"
find_package(GTest REQUIRED)

# A test file spends most of its compile time on the headers of Qt,
# GoogleTest and the standard library and on the inline code they
# instantiate. wendlemark_compile_together(target file...) compiles the
# listed files of a test executable as one translation unit (a unity build),
# which parses and emits that once. The files of a group share one file
# scope: their helpers in anonymous namespaces need names of their own within
# the group (a clash fails the build). A file in no group compiles on its
# own, as a new test file does until it joins one; WENDLEMARK_UNITY_TESTS=OFF
# compiles every file on its own.
option(WENDLEMARK_UNITY_TESTS "Compile the grouped test files together" ON)
function(wendlemark_compile_together target)
  if(NOT WENDLEMARK_UNITY_TESTS)
    return()
  endif()
  get_property(count TARGET ${target} PROPERTY WENDLEMARK_UNITY_GROUP_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(TARGET ${target} PROPERTY WENDLEMARK_UNITY_GROUP_COUNT ${count})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_source_files_properties(${ARGN} PROPERTIES UNITY_GROUP "${target}_${count}")
endfunction()

# wendlemark_add_gtest(target [ENVIRONMENT var=value...]): one CTest test
# per suite of the GoogleTest executable, found when CTest starts (see
# wendlemark_gtest_suites.cmake). A suite's cases run in one process, in the
# order of the file; `target --gtest_filter=Suite.Case` runs one of them.
function(wendlemark_add_gtest target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  # The variables go through as one "|"-separated argument.
  string(REPLACE ";" "|" environment "${ARG_ENVIRONMENT}")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"include(\"${PROJECT_SOURCE_DIR}/cmake/wendlemark_gtest_suites.cmake\")
wendlemark_register_suites(\"$<TARGET_FILE:${target}>\" \"${CMAKE_CURRENT_BINARY_DIR}\" \"${environment}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
