# The screens: three QML modules, each one static library with its C++ and
# its QML, linked whole into the App library and served from its resources
# (import path "qrc:/"), over the formatting library:
#   Wendlemark.Kit     ui/kit     palettes, theme, metrics, components, sheets
#   Wendlemark.State   ui/bridge  the view models, values and singletons over
#                                 the state, one folder per screen family
#   Wendlemark.Screens ui/screens the screens (QML only)
#   (no module)        ui/format  the texts the screens show, formatted
# Their C++ types are declared (QML_ELEMENT, QML_SINGLETON, ...) and
# registered when an engine first imports the module; their QML is compiled
# to byte code at build time, so a fresh start (empty QML disk cache) neither
# parses nor compiles it. The kit knows nothing of the application: it
# links no other module.
find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QmlTools)
# The kit adds a fallback rule to fontconfig, the system's font matcher.
find_package(Fontconfig REQUIRED)

# wendlemark_qml_module(target URI uri DIR dir [SINGLETONS file...] [DEPENDENCIES module...])
# Makes the static library `target` the QML module `uri` with the QML files
# under `dir` (paths relative to it name the types' files) and the C++ types
# the library declares. SINGLETONS are the files with "pragma Singleton";
# DEPENDENCIES the modules whose types the C++ types' properties use, for
# the tools. Byte code only: compiling the bindings to C++ as well would
# cost far more build time than it saves at run time here.
function(wendlemark_qml_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "URI;DIR" "SINGLETONS;DEPENDENCIES")
  file(GLOB_RECURSE qml_files CONFIGURE_DEPENDS "${arg_DIR}/*.qml")
  foreach(file IN LISTS qml_files)
    file(RELATIVE_PATH relative "${arg_DIR}" "${file}")
    set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${relative}")
    if(relative IN_LIST arg_SINGLETONS)
      set_source_files_properties("${file}" PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
  endforeach()
  qt_add_qml_module(${target}
    URI ${arg_URI}
    VERSION 1.0
    RESOURCE_PREFIX /
    NO_PLUGIN
    DEPENDENCIES QtQuick ${arg_DEPENDENCIES}
    QML_FILES ${qml_files})
  set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS "--only-bytecode")
  # The type registration includes the declaring headers by their names,
  # also those in the module's sub-folders.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${arg_DIR}/*.h")
  set(header_dirs "${arg_DIR}")
  foreach(header IN LISTS headers)
    get_filename_component(header_dir "${header}" DIRECTORY)
    list(APPEND header_dirs "${header_dir}")
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  target_include_directories(${target} PRIVATE ${header_dirs})
  # The module's compiled QML is one translation unit: each file's unit is
  # data alone, and compiled on its own each would parse Qt's headers again.
  if(qml_files)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "/\\.rcc/qmlcache/")
        set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${target}_qml")
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()

# wendlemark_ui_library(target dir): a static library of the C++ in `dir`
# and its sub-folders.
function(wendlemark_ui_library target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
endfunction()

set(UI_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The kit: Qt and the engine's error types alone.
wendlemark_ui_library(wendlemark_ui_kit "${UI_DIR}/kit")
target_include_directories(wendlemark_ui_kit PUBLIC "${PROJECT_SOURCE_DIR}/wendlemark")
target_link_libraries(wendlemark_ui_kit PUBLIC wendlemark_engine PRIVATE Fontconfig::Fontconfig)
wendlemark_qml_module(wendlemark_ui_kit URI Wendlemark.Kit DIR "${UI_DIR}/kit"
  SINGLETONS Kit.qml Sheets.qml SheetActionStyle.qml Messenger.qml)
wendlemark_compile_in_groups(wendlemark_ui_kit)

wendlemark_ui_library(wendlemark_ui_format "${UI_DIR}/format")
# The core as the App library links it: whole, once.
set(UI_CORE "$<LINK_LIBRARY:WHOLE_ARCHIVE,wendlemark_core>")
target_link_libraries(wendlemark_ui_format PUBLIC "${UI_CORE}")
# Its gadgets' meta types, for the bridge that declares them to QML.
qt_extract_metatypes(wendlemark_ui_format)
wendlemark_compile_in_groups(wendlemark_ui_format)

wendlemark_ui_library(wendlemark_ui_bridge "${UI_DIR}/bridge")
target_link_libraries(wendlemark_ui_bridge PUBLIC
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,wendlemark_ui_format>" "${UI_CORE}")
wendlemark_qml_module(wendlemark_ui_bridge URI Wendlemark.State DIR "${UI_DIR}/bridge")
# ZXing defines FormatError as a macro.
wendlemark_compile_in_groups(wendlemark_ui_bridge ALONE "${UI_DIR}/bridge/setup/decode_image.cpp")

add_library(wendlemark_ui_screens STATIC)
target_link_libraries(wendlemark_ui_screens PUBLIC Qt6::Qml Qt6::Quick)
wendlemark_qml_module(wendlemark_ui_screens URI Wendlemark.Screens DIR "${UI_DIR}/screens"
  SINGLETONS home/HomeForms.qml forms/Forms.qml detail/PairingDeletion.qml)

# Whole, so that every declared type and compiled file is in the library.
# The bridge brings the format and the core, whole as well: an archive named
# twice for a whole link would define its symbols twice.
target_link_libraries(wendlemark_app PRIVATE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,wendlemark_ui_kit,wendlemark_ui_bridge,wendlemark_ui_screens>")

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
target_link_libraries(wendlemark_ui_bridge PRIVATE PkgConfig::QRENCODE)

# The fixture, the screenshots and the Qt Quick tests (up to the endif()
# below) are built with the tests.
if(WENDLEMARK_BUILD_TESTS)
# The fixture that plays the screens' world in Qt Quick tests and
# screenshots.
file(GLOB UI_HARNESS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/harness/*.cpp ${CMAKE_CURRENT_LIST_DIR}/harness/*.h)
add_library(wendlemark_ui_harness STATIC ${UI_HARNESS_SOURCES})
target_link_libraries(wendlemark_ui_harness PUBLIC wendlemark_app)
# Its types extend the view models' (a scanner fed with pictures is a code
# scanner). So that the QML tools see what they inherit, its type
# registration reads the view models' meta types (the App library links the
# view models privately, which brings nothing of theirs along) and the
# module names the view models' module as its dependency.
target_sources(wendlemark_ui_harness PRIVATE
  "$<TARGET_PROPERTY:wendlemark_ui_bridge,INTERFACE_QT_META_TYPES_BUILD_FILE>")
wendlemark_qml_module(wendlemark_ui_harness URI Wendlemark.Harness DIR "${UI_DIR}/harness"
  DEPENDENCIES Wendlemark.State)
wendlemark_compile_in_groups(wendlemark_ui_harness ALONE "${UI_DIR}/harness/plain_code_reader.cpp")

# wendlemark_shots: the screenshots of scripts/screenshots.
file(GLOB_RECURSE SHOTS_QML CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/shots/*.qml)
add_executable(wendlemark_shots ${CMAKE_CURRENT_LIST_DIR}/shots/shots_main.cpp)
target_link_libraries(wendlemark_shots PRIVATE wendlemark_ui_harness)
# wendlemark_shot_families(target): the families' Shots.qml in `target`'s
# resources (the screenshots, and the truncation check over the same states).
function(wendlemark_shot_families target)
  qt_add_resources(${target} "${target}_shot_families"
    PREFIX "/Wendlemark/Shots"
    BASE "${UI_DIR}/shots"
    FILES ${SHOTS_QML})
endfunction()
wendlemark_shot_families(wendlemark_shots)

# The Qt Quick tests: one binary, one CTest test per tst_*.qml, offscreen.
find_package(Qt6 6.4 REQUIRED COMPONENTS QuickTest)
file(GLOB UI_QML_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/tst_*.qml)
add_executable(wendlemark_ui_tests ${CMAKE_CURRENT_LIST_DIR}/tests/quick_qml_test.cpp)
target_link_libraries(wendlemark_ui_tests PRIVATE wendlemark_ui_harness Qt6::QuickTest)
target_compile_definitions(wendlemark_ui_tests PRIVATE
  QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/tests")
wendlemark_shot_families(wendlemark_ui_tests)
# The truncation check runs once per language, so that ctest -j spreads the
# languages over the processors. Its runs spend most of their time waiting
# for each state's frames to settle: the label "fit" lets scripts/test run
# them beside the other tests.
list(FILTER UI_QML_TESTS EXCLUDE REGEX "/tst_fit\\.qml$")
file(GLOB UI_LANGUAGES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/wendlemark/l10n/*.json")
foreach(language_file ${UI_LANGUAGES})
  get_filename_component(language "${language_file}" NAME_WE)
  add_test(NAME "ui.tst_fit.${language}"
    COMMAND wendlemark_ui_tests -input "${CMAKE_CURRENT_LIST_DIR}/tests/tst_fit.qml")
  set_tests_properties("ui.tst_fit.${language}" PROPERTIES LABELS "ui;fit" ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Basic;WENDLEMARK_FIT_LANGUAGE=${language}")
endforeach()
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

endif()

# The settings section: the vendor's support page ("Contact support"), a
# build setting that must be an https address.
set(WENDLEMARK_SUPPORT_URL "https://wendlemark.example/support" CACHE STRING
  "The support page the settings section opens (https)")
if(NOT WENDLEMARK_SUPPORT_URL MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/%?=&+:@!$,;*-]*)?$")
  message(FATAL_ERROR "WENDLEMARK_SUPPORT_URL must be an https address: '${WENDLEMARK_SUPPORT_URL}'")
endif()
target_compile_definitions(wendlemark_ui_bridge PRIVATE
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
if(WENDLEMARK_BUILD_TESTS)
target_sources(wendlemark_ui_harness PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../tests/https_test_server.cpp)
target_link_libraries(wendlemark_ui_harness PRIVATE OpenSSL::Crypto Qt6::Network)

# wendlemark_qmllint: qmllint over every QML file of the modules, the Qt
# Quick tests and the screenshots, against the modules as built. It fails on
# an unqualified access, an unknown type or property, a required property
# left unset and a failed import; the compiler's notes on what it could not
# compile to C++ (byte code only here) are left out. scripts/test runs it,
# so every QML file stays clean and a new one starts clean.
find_package(Qt6 6.4 REQUIRED COMPONENTS QmlTools)
file(GLOB_RECURSE WENDLEMARK_LINTED_QML CONFIGURE_DEPENDS
  ${UI_DIR}/kit/*.qml ${UI_DIR}/screens/*.qml ${UI_DIR}/tests/*.qml ${UI_DIR}/shots/*.qml)
set(WENDLEMARK_QMLLINT_RESOURCES "")
foreach(module Kit Screens State Harness L10n)
  list(APPEND WENDLEMARK_QMLLINT_RESOURCES
    --resource "${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmake_Wendlemark_${module}.qrc")
endforeach()
list(APPEND WENDLEMARK_QMLLINT_RESOURCES
  --resource "${CMAKE_CURRENT_BINARY_DIR}/.rcc/wendlemark_ui_kit_raw_qml_0.qrc"
  --resource "${CMAKE_CURRENT_BINARY_DIR}/.rcc/wendlemark_ui_screens_raw_qml_0.qrc")
add_custom_target(wendlemark_qmllint
  COMMAND Qt6::qmllint --bare
    -I "${QT_QML_OUTPUT_DIRECTORY}" -I "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}"
    ${WENDLEMARK_QMLLINT_RESOURCES}
    --unqualified warning --type warning --property warning --required warning
    --import warning --alias warning --signal warning --compiler disable
    --unused-imports disable --controls-sanity disable
    ${WENDLEMARK_LINTED_QML}
  WORKING_DIRECTORY "${UI_DIR}"
  COMMENT "Linting the QML"
  VERBATIM)
add_dependencies(wendlemark_qmllint all_qmltyperegistrations)
endif()
