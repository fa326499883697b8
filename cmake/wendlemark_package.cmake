# The Debian package of the installed program, made by CPack from the install
# rules (scripts/package builds it from the program preset).
#
# Its dependencies are the run-time packages behind what scripts/install-deps
# installs for the program, as far as the installed program uses them: the
# libraries the program, the App library and the camera library link
# (readelf -d), the QML modules the screens import, the platform and
# keychain pieces Qt and QtKeychain load (the program's /proc/PID/maps),
# Qt's own translations, and the system faces that show the letters the
# bundled ones lack (Chinese, Japanese and Korean among them). The bundled
# faces (Space Grotesk, Inter, Inter Tabular, Geist Mono, Material Icons) are
# in the App library, so their packages are not needed at run time; no test,
# server or development package is.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "wendlemark")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Wendlemark")
set(CPACK_PACKAGE_CONTACT "Wendlemark <support@wendlemark.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keep local folders in step with WebDAV, SFTP and S3 storage")
set(CPACK_PACKAGE_DESCRIPTION
  "Wendlemark pairs a folder on this computer with a folder on storage you
already own (WebDAV servers, SFTP hosts and S3-compatible buckets) and keeps
the two in step: push, pull or two-way, with filter rules, schedules and a
guard against mass deletes. There is no Wendlemark server; the application
talks to your storage directly and keeps credentials in the keychain.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "1")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://wendlemark.example/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(WENDLEMARK_DEBIAN_DEPENDS
  libc6 libstdc++6 libgcc-s1
  # Qt; libqt6gui6 brings the X11 platform plug-in that opens the window.
  "libqt6core6 (>= 6.4)" libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6 libqt6qml6
  libqt6quick6 libqt6multimedia6 qt6-translations-l10n
  # The QML modules the screens import.
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qt-labs-qmlmodels qml6-module-qtmultimedia
  # The keychain (QtKeychain loads libsecret for the Secret Service).
  libqt6keychain1 libsecret-1-0
  # The database, the providers, the texts and the setup codes.
  libsqlite3-0 libssh-4 libssl3 libicu72 zlib1g libxml2 libqrencode4 libzxing2 libfontconfig1
  # The faces for letters the bundled ones lack.
  fonts-dejavu-core fonts-noto-cjk)
list(JOIN WENDLEMARK_DEBIAN_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
