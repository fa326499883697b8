import QtQuick
import Wendlemark.Kit

// One SheetAction drawn at the height given: a BlockButton in the outlined,
// filled and danger styles, the label alone in the text style.
Item {
    id: root

    property Palette colors: NativeColors.current
    // { label, onPressed, style, key, flex }
    property var action: ({})
    // The width the label needs (the desktop footer's buttons).
    readonly property real naturalWidth: button ? button.implicitWidth : 0
    readonly property Item button: loader.item as Item

    readonly property var pressed: action.onPressed ? action.onPressed : null
    readonly property int style: action.style === undefined ? SheetActionStyle.outlined : action.style

    height: 44
    implicitHeight: height

    // The style's button is built from its file with this button as its
    // owner: a component declared here could reach the button's members
    // only through names the QML tools cannot follow.
    Loader {
        id: loader
        anchors.fill: parent
        readonly property url styleFile: Qt.resolvedUrl(root.style === SheetActionStyle.text
                                                        ? "SheetButtonText.qml" : "SheetButtonBlock.qml")
        onStyleFileChanged: setSource(styleFile, { owner: root })
        Component.onCompleted: setSource(styleFile, { owner: root })
    }
}
