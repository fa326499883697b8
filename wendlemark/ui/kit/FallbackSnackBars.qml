import QtQuick
import Wendlemark.Kit

// Builds a SnackBars overlay in the application's window for Messenger when
// the root hosts none.
QtObject {
    readonly property Component overlay: Component {
        SnackBars {}
    }

    function build() {
        const item = KitLayout.primaryWindowItem()
        return item ? overlay.createObject(item) : null
    }
}
