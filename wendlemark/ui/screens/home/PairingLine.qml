import QtQuick
import QtQuick.Templates
import Wendlemark.Kit
import Wendlemark.L10n

// One pairing in the desktop table: name, route, schedule, status, last
// sync, and while the pointer is over the line (or the keyboard is on one of
// its actions) the sync, pause or resume and preview actions, else a
// chevron.
TableLine {
    id: line

    required property string pairingId
    required property string name
    required property string arrow
    required property string route
    required property string schedule
    required property string statusRole
    required property string statusLabel
    required property string lastSync
    required property bool paused
    required property string a11yLabel
    required property real progress

    property var openAction: null
    property var syncAction: null
    property var togglePauseAction: null
    property var previewAction: null

    // The pointer over the line, or the keyboard on the line or one of its
    // actions (a Loader is a focus scope): hover alone is out of keyboard
    // reach.
    readonly property bool actionsShown: hovered || activeFocus || actions.activeFocus

    // Puts the keyboard on the line, which shows its actions.
    function revealActions() {
        forceActiveFocus()
    }

    objectName: "pairing-row-" + pairingId
    minHeight: 56
    keyboardReach: true
    semanticLabel: a11yLabel
    // The line's menu is its actions: the Menu key puts the keyboard on the
    // first of them that can act.
    menuAction: function () {
        const row = actions.item as Item
        for (let i = 0; row && i < row.children.length; ++i) {
            if (row.children[i].enabled) {
                row.children[i].forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
    tapAction: function () { if (line.openAction) line.openAction(line.pairingId) }

    // Narrow, the route stands under the name in the first column.
    property bool stacked: false

    cells: stacked ? [nameCell, scheduleCell, statusCell, lastSyncCell, actionsCell]
                   : [nameCell, routeCell, scheduleCell, statusCell, lastSyncCell, actionsCell]

    property Item nameCell: Item {
        height: nameText.implicitHeight
                + (stackedRoute.visible ? 4 + stackedRoute.implicitHeight : 0)
        // With the route under it, the name takes what the other columns
        // have over their needs, up to a usual name's length: a longer
        // one is cut (and reads whole in its tool tip).
        readonly property real tableNeed: line.stacked ? Math.min(nameText.implicitWidth, 140) : 0
        Text {
            id: nameText
            width: parent.width
            text: line.name
            color: line.colors.ink
            font.pointSize: KitLayout.points(15)
            font.weight: Font.DemiBold
            font.letterSpacing: -0.15
            elide: Text.ElideRight
            Fit.elides: Fit.Name
            maximumLineCount: 1
        }
        RouteText {
            id: stackedRoute
            objectName: "pairing-stacked-route"
            visible: line.stacked
            y: nameText.implicitHeight + 4
            width: parent.width
            height: implicitHeight
            colors: line.colors
            arrow: line.arrow
            route: line.route
        }
    }
    property Item routeCell: RouteText {
        height: implicitHeight
        colors: line.colors
        arrow: line.arrow
        route: line.route
    }
    property Item scheduleCell: MonoText {
        height: implicitHeight
        colors: line.colors
        size: 11.5
        text: line.schedule
        // The interval and the next run on two lines where a
        // translation needs them.
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        maximumLineCount: 2
    }
    // The label centred like the other cells, the bytes of a run under
    // way in a bar beneath it.
    property Item statusCell: Item {
        height: statusText.implicitHeight + 2 * (progressBar.implicitHeight + 4)
        // Room for the label's longest word, and for the whole label on
        // its two lines.
        readonly property real tableNeed: KitLayout.widthForLines(statusText.text, statusText.font,
                                                                  statusText.maximumLineCount)
        Text {
            id: statusText
            objectName: "pairing-status"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            text: line.statusLabel
            color: line.colors[line.statusRole] || line.colors.inkMuted
            font.pointSize: KitLayout.points(12.5)
            font.weight: Font.DemiBold
            // A status never loses its end: a long translation takes a
            // second line.
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
        }
        ProgressLine {
            id: progressBar
            objectName: "pairing-progress"
            anchors.top: statusText.bottom
            anchors.topMargin: 4
            width: parent.width - 8
            colors: line.colors
            value: line.progress
        }
    }
    property Item lastSyncCell: MonoText {
        objectName: "pairing-last-sync"
        height: implicitHeight
        colors: line.colors
        size: 11.5
        horizontalAlignment: Text.AlignRight
        text: line.lastSync
        elide: Text.ElideLeft
        maximumLineCount: 1
    }
    property Item actionsCell: Item {
        height: 28
        // Made while shown only: a long list scrolls through many lines.
        Loader {
            id: actions
            objectName: "pairing-actions"
            anchors.right: parent.right
            active: line.actionsShown
            // Built from its file with this line as its owner, so that
            // what it reads of the line is typed.
            Component.onCompleted: setSource(Qt.resolvedUrl("PairingLineActions.qml"),
                                             { line: line })
        }
        Chevron {
            objectName: "pairing-chevron"
            visible: !line.actionsShown
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            colors: line.colors
        }
    }
}
