pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.Screens

// The third-party licences page: the list, and the first notice open.
QtObject {
    id: family

    readonly property string screen: "licenses"
    readonly property var states: ["list", "open"]
    readonly property bool compact: true
    property string state: "list"

    function prepare(s) {
        state = s
    }

    readonly property Component page: Component {
        LicensesPage {
            id: licenses
            Component.onCompleted: {
                if (family.state === "open") {
                    const list = findList(licenses)
                    if (list && list.count > 0)
                        licenses.opened = list.model[0].path
                }
            }
            function findList(item) {
                if (item.objectName === "licenses-list")
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = findList(item.children[i])
                    if (found)
                        return found
                }
                return null
            }
        }
    }
}
