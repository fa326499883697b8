import QtQuick
import Wendlemark.Kit
import Wendlemark.Screens

// The filter manager: no rules, a list, a row half swiped away, and the
// presets sheet over the list.
QtObject {
    id: family

    readonly property string screen: "filters"
    readonly property var states: ["empty", "list", "swiping", "presets"]
    readonly property bool compact: true
    property string state: "list"

    function prepare(s) {
        state = s
    }

    readonly property Component page: Component {
        FilterManagerScreen {
            id: manager
            pairingId: store.pairingId
            rules: DemoRules { id: store }
            backAction: function () {}
            Component.onCompleted: {
                if (family.state !== "empty")
                    store.fill()
                settle.start()
            }
            property Timer settle: Timer {
                interval: 50
                onTriggered: {
                    if (family.state === "presets")
                        manager.addPreset()
                    if (family.state === "swiping") {
                        const row = manager.findRow("rule-1")
                        if (row)
                            row.swipeOffset = -row.width * 0.3
                    }
                }
            }
        }
    }
}
