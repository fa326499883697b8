# The App library, libwendlemark_app.so: the whole application (engine,
# providers, core, catalogue, screens) and its entry, which the host program
# runs. Everything above it (the host, the App's own tests) links this
# library alone, never the static packages below it, so that each piece of
# code and each static object exists once in the process.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Quick)

file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_library(wendlemark_app SHARED ${APP_SOURCES})
# Built where it is installed, relative to the program (see the top-level
# WENDLEMARK_INSTALL_LIBDIR), so the program's run path finds it in both.
set_target_properties(wendlemark_app PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${WENDLEMARK_INSTALL_LIBDIR}")
wendlemark_compile_in_groups(wendlemark_app)
# The core is linked whole with the screens' libraries (ui/ui.cmake).
target_link_libraries(wendlemark_app PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick)
# The headers of the core and of the packages below it, for the host.
target_include_directories(wendlemark_app PUBLIC
  "$<TARGET_PROPERTY:wendlemark_core,INTERFACE_INCLUDE_DIRECTORIES>")
target_compile_definitions(wendlemark_app PUBLIC
  "$<TARGET_PROPERTY:wendlemark_core,INTERFACE_COMPILE_DEFINITIONS>")
add_dependencies(wendlemark_app wendlemark_core)

# The screens, the kit and the assets they and the tray show.
include(${CMAKE_CURRENT_SOURCE_DIR}/ui/ui.cmake)
qt_add_resources(wendlemark_app "wendlemark_assets"
  PREFIX "/"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}"
  FILES
    "${CMAKE_CURRENT_SOURCE_DIR}/assets/logo.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/assets/tray_icon.png")

if(WENDLEMARK_BUILD_TESTS)
  file(GLOB APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/tests/*_test.cpp)
  # The screens' Qt Quick tests have a binary of their own (ui/ui.cmake).
  list(FILTER APP_TEST_SOURCES EXCLUDE REGEX "/ui/tests/quick_qml_test\\.cpp$")
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  add_executable(wendlemark_app_tests ${APP_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/tests/app_test_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/remote_targets.cpp)
  # Qt Quick Controls' C++ for the tests that ask which style is in use.
  find_package(Qt6 6.4 REQUIRED COMPONENTS QuickControls2)
  # The core tests' state fixture and the real test servers as they reach
  # them, for the bridge's objects over a real state.
  target_include_directories(wendlemark_app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(wendlemark_app_tests PRIVATE wendlemark_app wendlemark_engine_testkit
    wendlemark_provider_webdav_testkit wendlemark_provider_sftp_testkit
    wendlemark_provider_s3_testkit Qt6::Test Qt6::QuickControls2 GTest::gtest GTest::gmock)
  # Compiled a group at a time (see wendlemark_compile_together).
  wendlemark_compile_together(wendlemark_app_tests
    app/tests/app_main_test.cpp
    app/tests/desktop_status_bridge_test.cpp
    ui/tests/account_form_test.cpp
    ui/tests/activity_days_test.cpp
    ui/tests/filter_rules_test.cpp
    ui/tests/form_models_test.cpp)
  wendlemark_compile_together(wendlemark_app_tests
    ui/tests/kit_layout_test.cpp
    ui/tests/kit_test.cpp
    ui/tests/license_notices_test.cpp
    ui/tests/setup_actions_test.cpp
    ui/tests/pairing_detail_texts_test.cpp
    ui/tests/pairing_form_test.cpp)
  wendlemark_compile_together(wendlemark_app_tests
    ui/tests/pairing_status_line_test.cpp
    ui/tests/plan_sheet_format_test.cpp
    ui/tests/progress_pace_test.cpp
    ui/tests/root_model_test.cpp
    ui/tests/run_history_format_test.cpp
    ui/tests/setup_code_round_trip_test.cpp)
  wendlemark_compile_together(wendlemark_app_tests
    ui/tests/schedule_texts_test.cpp
    ui/tests/setup_code_test.cpp
    ui/tests/setup_error_message_test.cpp
    ui/tests/state_maps_test.cpp
    ui/tests/toolkit_language_test.cpp)
  wendlemark_compile_together(wendlemark_app_tests
    ui/tests/setup_scan_test.cpp
    ui/tests/sheet_frame_test.cpp
    ui/tests/sizes_test.cpp
    ui/tests/status_labels_test.cpp)
  wendlemark_compile_together(wendlemark_app_tests
    ui/tests/conflict_resolution_controller_test.cpp
    ui/tests/durations_test.cpp
    ui/tests/times_test.cpp)
  wendlemark_add_gtest(wendlemark_app_tests ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
endif()

# The setup-code scanner's QR reader (zxing-cpp) in the App library; its
# tests draw codes with libqrencode.
find_package(ZXing REQUIRED)
target_link_libraries(wendlemark_ui_bridge PRIVATE ZXing::ZXing)
target_compile_definitions(wendlemark_ui_bridge PRIVATE ZX_USE_UTF8)
if(WENDLEMARK_BUILD_TESTS)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SCANNER_QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
  target_link_libraries(wendlemark_app_tests PRIVATE PkgConfig::SCANNER_QRENCODE)
endif()

# The camera of the setup-code scanner: a library of its own beside the App
# library, loaded when a scanner page asks for the camera, so that Qt
# Multimedia and the sound libraries it pulls in stay out of the start-up.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
add_library(wendlemark_camera MODULE
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/camera/qt_camera_scanner.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/camera/qt_camera_scanner.h)
target_include_directories(wendlemark_camera PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wendlemark_camera PRIVATE wendlemark_app Qt6::Multimedia)
set_target_properties(wendlemark_camera PROPERTIES PREFIX "lib"
  LIBRARY_OUTPUT_DIRECTORY "$<TARGET_FILE_DIR:wendlemark_app>")
if(WENDLEMARK_BUILD_TESTS)
  add_dependencies(wendlemark_app_tests wendlemark_camera)
  add_dependencies(wendlemark_ui_tests wendlemark_camera)
  add_dependencies(wendlemark_shots wendlemark_camera)
  # The harness's picture-fed scanner draws its codes with libqrencode; its
  # plain reading of a window's codes is zxing-cpp's.
  target_link_libraries(wendlemark_ui_harness PRIVATE PkgConfig::SCANNER_QRENCODE ZXing::ZXing)

  # The setup code round trip (draw, grab, read) once more at twice the
  # screen's scale, as on a high-density display.
  add_test(NAME SetupCodeRoundTripUiTest.AtScale2
    COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
            QT_SCALE_FACTOR=2 "$<TARGET_FILE:wendlemark_app_tests>"
            "--gtest_filter=SetupCodeRoundTripUiTest.*")
  set_tests_properties(SetupCodeRoundTripUiTest.AtScale2 PROPERTIES LABELS ui)
  # The tests feed the camera scanner frames through a video sink of their own.
  target_link_libraries(wendlemark_app_tests PRIVATE Qt6::Multimedia)
endif()

# Loading the library is part of every start: its calls of its own functions
# and its vtables bind inside it when it is linked, rather than through the
# dynamic loader's symbol lookups; its relative relocations are stored
# packed; and a library it names but does not use is not loaded.
target_link_options(wendlemark_app PRIVATE
  "LINKER:-Bsymbolic-functions" "LINKER:-z,pack-relative-relocs" "LINKER:--as-needed")
