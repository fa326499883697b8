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
include(GoogleTest)

function(wendlemark_add_gtest target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  # Discovered tests get their variables through `cmake -E env` in front of
  # the test program: a list given as the ENVIRONMENT property loses every
  # entry after the first on its way through pre-test discovery.
  if(ARG_ENVIRONMENT)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND}" -E env ${ARG_ENVIRONMENT})
  endif()
  gtest_discover_tests(${target}
    TEST_FILTER "-*IntegrationTest.*:*KeychainTest.*:*SlowTest.*:*UiTest.*:*XvfbTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS unit)
  gtest_discover_tests(${target}
    TEST_FILTER "*IntegrationTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS integration)
  gtest_discover_tests(${target}
    TEST_FILTER "*KeychainTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS keychain)
  gtest_discover_tests(${target}
    TEST_FILTER "*SlowTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS slow)
  gtest_discover_tests(${target}
    TEST_FILTER "*UiTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS ui)
  gtest_discover_tests(${target}
    TEST_FILTER "*XvfbTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS xvfb RESOURCE_LOCK x_display)
endfunction()
