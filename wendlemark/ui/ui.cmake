# The screens' C++ (the kit's palettes, theme, fonts and image provider; the
# bridges between the state and the screens) and their QML, built into the
# App library. The QML modules Wendlemark.Kit and Wendlemark.Screens are
# served from the library's resources (import path "qrc:/").
# The kit adds a fallback rule to fontconfig, the system's font matcher.
find_package(Fontconfig REQUIRED)

file(GLOB UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/kit/*.cpp ${CMAKE_CURRENT_LIST_DIR}/kit/*.h
  ${CMAKE_CURRENT_LIST_DIR}/bridge/*.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/*.h
  ${CMAKE_CURRENT_LIST_DIR}/format/*.cpp ${CMAKE_CURRENT_LIST_DIR}/format/*.h)
target_sources(wendlemark_app PRIVATE ${UI_SOURCES})
target_link_libraries(wendlemark_app PRIVATE Fontconfig::Fontconfig)

file(GLOB_RECURSE KIT_QML CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kit/*.qml)
qt_add_resources(wendlemark_app "wendlemark_kit"
  PREFIX "/Wendlemark/Kit"
  BASE "${CMAKE_CURRENT_LIST_DIR}/kit"
  FILES ${KIT_QML} "${CMAKE_CURRENT_LIST_DIR}/kit/qmldir")

file(GLOB_RECURSE SCREENS_QML CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/screens/*.qml)
qt_add_resources(wendlemark_app "wendlemark_screens"
  PREFIX "/Wendlemark/Screens"
  BASE "${CMAKE_CURRENT_LIST_DIR}/screens"
  FILES ${SCREENS_QML} "${CMAKE_CURRENT_LIST_DIR}/screens/qmldir")

# The bundled faces: Space Grotesk (headings), Inter (text), Inter Tabular
# (Inter with tabular digits, made by scripts/make-tabular-font), Geist
# Mono (paths, figures, codes) and Material Icons. A missing file stops the
# configuration here rather than leaving the screens in a fallback face.
set(SPACE_GROTESK_DIR "${PROJECT_SOURCE_DIR}/node_modules/@expo-google-fonts/space-grotesk")
set(GEIST_MONO_DIR "${PROJECT_SOURCE_DIR}/node_modules/geist/dist/fonts/geist-mono")
set(WENDLEMARK_FONT_FILES
  "SpaceGrotesk-Regular.ttf=${SPACE_GROTESK_DIR}/400Regular/SpaceGrotesk_400Regular.ttf"
  "SpaceGrotesk-Medium.ttf=${SPACE_GROTESK_DIR}/500Medium/SpaceGrotesk_500Medium.ttf"
  "SpaceGrotesk-SemiBold.ttf=${SPACE_GROTESK_DIR}/600SemiBold/SpaceGrotesk_600SemiBold.ttf"
  "SpaceGrotesk-Bold.ttf=${SPACE_GROTESK_DIR}/700Bold/SpaceGrotesk_700Bold.ttf"
  "Inter-Regular.otf=/usr/share/fonts/opentype/inter/Inter-Regular.otf"
  "Inter-SemiBold.otf=/usr/share/fonts/opentype/inter/Inter-SemiBold.otf"
  "Inter-Bold.otf=/usr/share/fonts/opentype/inter/Inter-Bold.otf"
  "InterTabular-Regular.otf=${PROJECT_SOURCE_DIR}/wendlemark/assets/fonts/InterTabular-Regular.otf"
  "InterTabular-SemiBold.otf=${PROJECT_SOURCE_DIR}/wendlemark/assets/fonts/InterTabular-SemiBold.otf"
  "GeistMono-Regular.ttf=${GEIST_MONO_DIR}/GeistMono-Regular.ttf"
  "GeistMono-Medium.ttf=${GEIST_MONO_DIR}/GeistMono-Medium.ttf"
  "GeistMono-SemiBold.ttf=${GEIST_MONO_DIR}/GeistMono-SemiBold.ttf"
  "GeistMono-Bold.ttf=${GEIST_MONO_DIR}/GeistMono-Bold.ttf"
  "MaterialIcons-Regular.ttf=/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")
# The licences beside them, shown by the third-party licences screen.
set(WENDLEMARK_LICENSE_FILES
  "space-grotesk-LICENSE=${SPACE_GROTESK_DIR}/LICENSE"
  "space-grotesk-LICENSE_FONT=${SPACE_GROTESK_DIR}/LICENSE_FONT"
  "geist-LICENSE.txt=${PROJECT_SOURCE_DIR}/node_modules/geist/LICENSE.txt"
  "inter-copyright=/usr/share/doc/fonts-inter/copyright"
  "material-icons-copyright=/usr/share/doc/fonts-material-design-icons-iconfont/copyright")

# wendlemark_bundle_files(target resource prefix [NO_COMPRESS] alias=path...)
# NO_COMPRESS stores the files as they are, so that the library's mapped
# data can be used in place.
function(wendlemark_bundle_files target resource prefix)
  set(options "")
  if(ARGV3 STREQUAL "NO_COMPRESS")
    list(REMOVE_AT ARGN 0)
    set(options OPTIONS -no-compress)
  endif()
  set(files "")
  foreach(entry ${ARGN})
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} alias)
    math(EXPR start "${split} + 1")
    string(SUBSTRING "${entry}" ${start} -1 path)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "Bundled file missing: ${path} (run scripts/install-deps)")
    endif()
    set_source_files_properties("${path}" PROPERTIES QT_RESOURCE_ALIAS "${alias}")
    list(APPEND files "${path}")
  endforeach()
  qt_add_resources(${target} "${resource}" PREFIX "${prefix}" ${options} FILES ${files})
endfunction()
# The kit registers the faces straight from the library's data.
wendlemark_bundle_files(wendlemark_app wendlemark_fonts "/fonts" NO_COMPRESS ${WENDLEMARK_FONT_FILES})
wendlemark_bundle_files(wendlemark_app wendlemark_licenses "/licenses" ${WENDLEMARK_LICENSE_FILES})

# The setup code page draws its QR symbols with libqrencode (no CMake
# config shipped; GLOBAL so the benchmarks link the same target).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET GLOBAL libqrencode)
target_link_libraries(wendlemark_app PRIVATE PkgConfig::QRENCODE)

# The fixture that plays the screens' world in Qt Quick tests and
# screenshots.
file(GLOB UI_HARNESS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/harness/*.cpp ${CMAKE_CURRENT_LIST_DIR}/harness/*.h)
add_library(wendlemark_ui_harness STATIC ${UI_HARNESS_SOURCES})
target_link_libraries(wendlemark_ui_harness PUBLIC wendlemark_app)

# wendlemark_shots: the screenshots of scripts/screenshots.
file(GLOB_RECURSE SHOTS_QML CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/shots/*.qml)
add_executable(wendlemark_shots ${CMAKE_CURRENT_LIST_DIR}/shots/shots_main.cpp)
target_link_libraries(wendlemark_shots PRIVATE wendlemark_ui_harness)
qt_add_resources(wendlemark_shots "wendlemark_shots"
  PREFIX "/Wendlemark/Shots"
  BASE "${CMAKE_CURRENT_LIST_DIR}/shots"
  FILES ${SHOTS_QML})

# The Qt Quick tests: one binary, one CTest test per tst_*.qml, offscreen.
find_package(Qt6 6.4 REQUIRED COMPONENTS QuickTest)
file(GLOB UI_QML_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/tst_*.qml)
add_executable(wendlemark_ui_tests ${CMAKE_CURRENT_LIST_DIR}/tests/quick_qml_test.cpp)
target_link_libraries(wendlemark_ui_tests PRIVATE wendlemark_ui_harness Qt6::QuickTest)
target_compile_definitions(wendlemark_ui_tests PRIVATE
  QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/tests")
foreach(qml_test ${UI_QML_TESTS})
  get_filename_component(name "${qml_test}" NAME_WE)
  add_test(NAME "ui.${name}" COMMAND wendlemark_ui_tests -input "${qml_test}")
  set_tests_properties("ui.${name}" PROPERTIES LABELS ui ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Basic")
endforeach()
# The setup code page's largest code, read from the window once more at 1.5
# and 2 device pixels per pixel, as on high-density displays.
foreach(scale 1.5 2)
  add_test(NAME "ui.tst_setup_code.AtScale${scale}"
    COMMAND wendlemark_ui_tests -input "${CMAKE_CURRENT_LIST_DIR}/tests/tst_setup_code.qml"
            "SetupCode::test_theLargestCodeScansInBothThemes")
  set_tests_properties("ui.tst_setup_code.AtScale${scale}" PROPERTIES LABELS ui ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Basic;QT_SCALE_FACTOR=${scale}")
endforeach()

# The settings section: the vendor's support page ("Contact support"), a
# build setting that must be an https address.
set(WENDLEMARK_SUPPORT_URL "https://wendlemark.example/support" CACHE STRING
  "The support page the settings section opens (https)")
if(NOT WENDLEMARK_SUPPORT_URL MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/%?=&+:@!$,;*-]*)?$")
  message(FATAL_ERROR "WENDLEMARK_SUPPORT_URL must be an https address: '${WENDLEMARK_SUPPORT_URL}'")
endif()
target_compile_definitions(wendlemark_app PRIVATE
  "WENDLEMARK_SUPPORT_URL=\"${WENDLEMARK_SUPPORT_URL}\"")
# The notices of the libraries the App library links, from their Debian
# copyright files, for the third-party licences page (beside the kit's
# /licenses). The alias is the name the page shows.
set(WENDLEMARK_LIBRARY_LICENSE_FILES
  "Qt 6 (Core, Gui, Network)=/usr/share/doc/libqt6core6/copyright"
  "Qt 6 (Qml, Quick)=/usr/share/doc/libqt6qml6/copyright"
  "Qt 6 Quick Controls=/usr/share/doc/libqt6quickcontrols2-6/copyright"
  "QtKeychain=/usr/share/doc/libqt6keychain1/copyright"
  "SQLite=/usr/share/doc/libsqlite3-0/copyright"
  "libcurl=/usr/share/doc/libcurl4/copyright"
  "libxml2=/usr/share/doc/libxml2/copyright"
  "libssh=/usr/share/doc/libssh-4/copyright"
  "OpenSSL=/usr/share/doc/libssl3/copyright"
  "ICU=/usr/share/doc/libicu72/copyright"
  "zlib=/usr/share/doc/zlib1g/copyright"
  "Fontconfig=/usr/share/doc/libfontconfig1/copyright"
  "JSON for Modern C++=/usr/share/doc/nlohmann-json3-dev/copyright")
wendlemark_bundle_files(wendlemark_app wendlemark_library_licenses "/library-licenses"
  ${WENDLEMARK_LIBRARY_LICENSE_FILES})
# The harness serves the update manifest over HTTPS on 127.0.0.1 with the
# core tests' server.
target_sources(wendlemark_ui_harness PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../tests/https_test_server.cpp)
target_link_libraries(wendlemark_ui_harness PRIVATE OpenSSL::Crypto Qt6::Network)
# The kit's and the screens' QML compiled ahead of time: qmlcachegen turns
# each file served from the resources above into byte code linked into the
# App library, and a loader hands the QML engine these units for the files'
# qrc: addresses, so a fresh start (empty QML disk cache) neither parses nor
# compiles them. The sources stay in the resources beside the hand-written
# qmldir files, which keep naming the types; a file without its compiled
# unit would simply be compiled at run time.
find_package(Qt6 6.4 REQUIRED COMPONENTS QmlTools)
function(wendlemark_precompile_qml target prefix base)
  set(units "")
  set(paths "")
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH relative "${base}" "${file}")
    set(path "${prefix}/${relative}")
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/qmlcache${path}.cpp")
    add_custom_command(
      OUTPUT "${unit}"
      COMMAND Qt6::qmlcachegen --bare --only-bytecode --resource-path "${path}" -o "${unit}" "${file}"
      DEPENDS Qt6::qmlcachegen "${file}"
      COMMENT "Compiling ${path}"
      VERBATIM)
    set_source_files_properties("${unit}" PROPERTIES SKIP_AUTOGEN ON)
    list(APPEND units "${unit}")
    string(APPEND paths "${path}\n")
  endforeach()
  set_property(TARGET ${target} APPEND PROPERTY WENDLEMARK_QML_UNITS ${units})
  set_property(TARGET ${target} APPEND_STRING PROPERTY WENDLEMARK_QML_PATHS "${paths}")
endfunction()
wendlemark_precompile_qml(wendlemark_app "/Wendlemark/Kit" "${CMAKE_CURRENT_LIST_DIR}/kit" ${KIT_QML})
wendlemark_precompile_qml(wendlemark_app "/Wendlemark/Screens" "${CMAKE_CURRENT_LIST_DIR}/screens"
  ${SCREENS_QML})
# The loader (its file name must end in "qmlcache_loader.cpp" for qmlcachegen
# to write one).
get_target_property(WENDLEMARK_QML_UNITS wendlemark_app WENDLEMARK_QML_UNITS)
get_target_property(WENDLEMARK_QML_PATHS wendlemark_app WENDLEMARK_QML_PATHS)
set(WENDLEMARK_QML_LIST "${CMAKE_CURRENT_BINARY_DIR}/qmlcache/wendlemark_app_units.rsp")
file(CONFIGURE OUTPUT "${WENDLEMARK_QML_LIST}" CONTENT "${WENDLEMARK_QML_PATHS}")
set(WENDLEMARK_QML_LOADER "${CMAKE_CURRENT_BINARY_DIR}/qmlcache/wendlemark_app_qmlcache_loader.cpp")
add_custom_command(
  OUTPUT "${WENDLEMARK_QML_LOADER}"
  COMMAND Qt6::qmlcachegen --resource-name qmlcache_wendlemark_app -o "${WENDLEMARK_QML_LOADER}"
    "@${WENDLEMARK_QML_LIST}"
  DEPENDS Qt6::qmlcachegen "${WENDLEMARK_QML_LIST}"
  COMMENT "Writing the loader of the compiled QML"
  VERBATIM)
set_source_files_properties("${WENDLEMARK_QML_LOADER}" PROPERTIES SKIP_AUTOGEN ON)
target_sources(wendlemark_app PRIVATE ${WENDLEMARK_QML_UNITS} "${WENDLEMARK_QML_LOADER}")
