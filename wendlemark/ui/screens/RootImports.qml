import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

// Loaded in the background while the launch screen shows, never created:
// the modules the application's screens import, and the standard controls
// its first screen uses, ready by the time the root is made. Only Qt's own
// modules: the application's are registered with the state, after this.
QtObject {
    readonly property Component firstScreenControls: Component {
        Item {
            AbstractButton {}
            Page {}
            Popup {}
            StackView {}
            ToolTip {}
        }
    }
}
