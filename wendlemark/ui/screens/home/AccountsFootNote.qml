import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The foot note under the list of accounts: where the credentials are kept.
Item {
    id: foot

    property Palette colors: NativeColors.current

    objectName: "accounts-footnote"
    width: parent ? parent.width : 0
    implicitHeight: note.implicitHeight + 40
    FootNote {
        id: note
        x: 30
        y: 20
        width: parent.width - 60
        colors: foot.colors
        size: 12.5
        text: L10n.credentialsKeychainNote
    }
}
