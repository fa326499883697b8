# Build settings of the update check and the mobile background task, included
# at the end of wendlemark/CMakeLists.txt once wendlemark_core (and its tests)
# exist.
find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
find_package(OpenSSL 3 REQUIRED)

target_link_libraries(wendlemark_core PUBLIC Qt6::Network)

# Where the shipped application looks for its update manifest.
set(WENDLEMARK_UPDATE_MANIFEST_URL "https://downloads.wendlemark.app/latest.json"
  CACHE STRING "The update manifest's address: https, path /latest.json")
if(NOT WENDLEMARK_UPDATE_MANIFEST_URL MATCHES "^https://[^/@?#:]+(:[0-9]+)?/latest\\.json$")
  message(FATAL_ERROR
    "WENDLEMARK_UPDATE_MANIFEST_URL must be an https address whose path is /latest.json")
endif()
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/update_service.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "WENDLEMARK_UPDATE_MANIFEST_URL=\"${WENDLEMARK_UPDATE_MANIFEST_URL}\"")

if(NOT WENDLEMARK_BUILD_TESTS)
  return()
endif()

# Stands in for a mobile platform's task scheduler: runs the background task
# handler once, as the scheduler would. For tests only; never installed.
add_executable(mobile_task_harness ${CMAKE_CURRENT_SOURCE_DIR}/tests/mobile_task_harness/main.cpp)
target_link_libraries(mobile_task_harness PRIVATE wendlemark_core)

# The HTTPS test server makes its certificate with OpenSSL.
target_link_libraries(wendlemark_core_tests PRIVATE OpenSSL::Crypto Qt6::Network)
add_dependencies(wendlemark_core_tests mobile_task_harness)
# On the one test file that starts it: the path names the build folder, and
# the other test files compile alike in every build that has them.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/mobile_background_task_test.cpp APPEND
  PROPERTY COMPILE_DEFINITIONS "WENDLEMARK_MOBILE_TASK_HARNESS=\"$<TARGET_FILE:mobile_task_harness>\"")
