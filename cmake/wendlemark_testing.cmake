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
  set(env "${ARG_ENVIRONMENT}")
  gtest_discover_tests(${target}
    TEST_FILTER "-*IntegrationTest.*:*KeychainTest.*:*SlowTest.*:*UiTest.*:*XvfbTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS unit ENVIRONMENT "${env}")
  gtest_discover_tests(${target}
    TEST_FILTER "*IntegrationTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS integration ENVIRONMENT "${env}")
  gtest_discover_tests(${target}
    TEST_FILTER "*KeychainTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS keychain ENVIRONMENT "${env}")
  gtest_discover_tests(${target}
    TEST_FILTER "*SlowTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS slow ENVIRONMENT "${env}")
  gtest_discover_tests(${target}
    TEST_FILTER "*UiTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS ui ENVIRONMENT "${env}")
  gtest_discover_tests(${target}
    TEST_FILTER "*XvfbTest.*"
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS xvfb RESOURCE_LOCK x_display ENVIRONMENT "${env}")
endfunction()
