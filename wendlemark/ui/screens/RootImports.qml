import QtQuick
import QtQuick.Templates
import QtQuick.Layouts
import QtQuick.Window

// Loaded in the background while the launch screen shows, never created:
// the modules the first screen imports and the control templates it uses,
// ready by the time the root is made. Only Qt's own modules: the
// application's singletons hand out the state, which exists only after this. The first
// screen uses the templates alone; the styled controls load with the first
// page that shows one.
QtObject {
    readonly property Component firstScreenControls: Component {
        Item {
            AbstractButton {}
            Page {}
            Popup {}
            StackView {}
        }
    }
}
