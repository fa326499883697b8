# The installed program: `cmake --install` puts it under the prefix in the
# usual layout, and the desktop knows it from its desktop entry, its icons
# and its AppStream metadata.
#
#   bin/wendlemark
#   lib/wendlemark/libwendlemark_app.so        the App library, with the
#                                              screens' QML modules, the
#                                              bundled fonts and the images
#                                              in its resources
#   lib/wendlemark/libwendlemark_camera.so     loaded from beside the App library
#   share/applications/<id>.desktop
#   share/metainfo/<id>.metainfo.xml
#   share/icons/hicolor/<size>/apps/<id>.png, scalable/apps/<id>.svg
#
# The program finds the App library through its run path, relative to its
# own place ($ORIGIN), so the installed tree works wherever it is put and
# nothing in it names the build folder. The build folder has the same shape
# (host/wendlemark, lib/wendlemark/), so the files are linked with that run
# path and installed as they are: a run path that the install rewrote would
# need room reserved in the built file, which CMake makes with an empty entry
# (the current folder) at its end.
include(GNUInstallDirs)

file(RELATIVE_PATH program_to_libraries "/prefix/${WENDLEMARK_INSTALL_BINDIR}"
  "/prefix/${WENDLEMARK_INSTALL_LIBDIR}")
file(RELATIVE_PATH built_program_to_libraries "${CMAKE_CURRENT_BINARY_DIR}"
  "${PROJECT_BINARY_DIR}/${WENDLEMARK_INSTALL_LIBDIR}")
if(NOT built_program_to_libraries STREQUAL program_to_libraries)
  message(FATAL_ERROR "The program finds its libraries at ${built_program_to_libraries} when "
    "built but at ${program_to_libraries} when installed")
endif()
set_target_properties(wendlemark PROPERTIES
  INSTALL_RPATH "$ORIGIN/${program_to_libraries}" BUILD_WITH_INSTALL_RPATH ON)
# The camera library links the App library beside it.
set_target_properties(wendlemark_camera PROPERTIES
  INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)

install(TARGETS wendlemark RUNTIME DESTINATION "${WENDLEMARK_INSTALL_BINDIR}")
install(TARGETS wendlemark_app wendlemark_camera
  LIBRARY DESTINATION "${WENDLEMARK_INSTALL_LIBDIR}")

# The desktop entry and the metadata take their texts from the message
# catalogue, in every language it has.
set(desktop_script "${CMAKE_CURRENT_LIST_DIR}/desktop_files.py")
set(desktop_dir "${CMAKE_CURRENT_BINARY_DIR}/desktop")
set(desktop_entry "${desktop_dir}/${WENDLEMARK_APP_ID}.desktop.in")
set(desktop_metainfo "${desktop_dir}/${WENDLEMARK_APP_ID}.metainfo.xml")
file(GLOB desktop_languages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/wendlemark/l10n/*.json")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT "${desktop_entry}" "${desktop_metainfo}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${desktop_dir}"
  COMMAND Python3::Interpreter "${desktop_script}" generate "${WENDLEMARK_APP_ID}"
    "${PROJECT_VERSION}" "${WENDLEMARK_RELEASE_DATE}" "${PROJECT_SOURCE_DIR}/wendlemark/l10n"
    "${desktop_entry}" "${desktop_metainfo}"
  DEPENDS "${desktop_script}" ${desktop_languages}
  COMMENT "Writing the desktop entry and the AppStream metadata"
  VERBATIM)
add_custom_target(wendlemark_desktop_files DEPENDS "${desktop_entry}" "${desktop_metainfo}")
# The program preset builds the program alone; what it installs comes with it.
add_dependencies(wendlemark wendlemark_desktop_files)

# The entry's Exec names the installed program, whose path is known only when
# installing: a package installs under a prefix of its own.
install(CODE "
  execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${desktop_script}\" install-entry
      \"${desktop_entry}\" \"${desktop_dir}/${WENDLEMARK_APP_ID}.desktop\"
      \"\${CMAKE_INSTALL_PREFIX}/${WENDLEMARK_INSTALL_BINDIR}/wendlemark\"
    COMMAND_ERROR_IS_FATAL ANY)")
install(FILES "${desktop_dir}/${WENDLEMARK_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${desktop_metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icons: the logo (scripts/make-icons renders the PNGs from the SVG).
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/icons/${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
    RENAME "${WENDLEMARK_APP_ID}.png")
endforeach()
install(FILES "${CMAKE_CURRENT_LIST_DIR}/icons/logo.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${WENDLEMARK_APP_ID}.svg")
