import QtQuick

// The application root. The screens draw into it; until they exist it is an
// empty page in the system's colours.
Rectangle {
    objectName: "wendlemarkApp"
    color: palette.window

    SystemPalette {
        id: palette
    }
}
