import QtQuick
import Wendlemark.Kit

// Stand-in for the home screen: its page and the section it opened on.
Rectangle {
    id: home
    objectName: "homeScreen"

    property Palette colors: NativeColors.current
    // "pairings" or "accounts".
    property string initialSection: "pairings"
    // Starts adding an account once, when it opens.
    property bool openAddAccount: false
    // How often it started adding an account.
    property int addAccountStarts: 0

    color: colors.canvasBase

    Component.onCompleted: {
        if (openAddAccount)
            addAccountStarts += 1
    }
}
