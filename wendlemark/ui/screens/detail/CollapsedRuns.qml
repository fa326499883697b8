import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The desktop review mode's row that shows or hides the runs table: "Recent
// runs", how many ran in the last three days, and a chevron that points up
// while the table is shown. The screen keeps the flag and flips it in
// toggleAction.
//
//   CollapsedRuns {
//       expanded: screen.runsExpanded
//       // the pairing's reports of the last 72 hours (all of them, not only
//       // the 50 the detail holds)
//       count: (Activity.recentCount, (Activity.countsSince(App.now() - 72 * 3600000)
//                                       .value.byPairing[pairingId] || { total: 0 }).total)
//       toggleAction: function () { screen.runsExpanded = !screen.runsExpanded }
//   }
//   RunsTable { visible: screen.runsExpanded; runs: detail.runs }
HairlineRow {
    id: root

    property bool expanded: false
    property int count: 0
    property var toggleAction: function () {}

    objectName: "runs-toggle"
    minHeight: 44
    leftPadding: 30
    rightPadding: 30
    semanticLabel: L10n.recentRunsLabel
    tapAction: function () { root.toggleAction() }

    Text {
        objectName: "runs-label"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - counted.width - 12 - chevron.width - 12
        text: L10n.recentRunsLabel
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        color: root.colors.inkSecondary
        elide: Text.ElideRight
    }
    MonoText {
        id: counted
        objectName: "runs-count"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: chevron.left
        anchors.rightMargin: 12
        colors: root.colors
        size: 11.5
        text: (L10n.revision, L10n.runsLastThreeDays(root.count))
    }
    Icon {
        id: chevron
        objectName: "runs-chevron"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        name: root.expanded ? "expand_less" : "expand_more"
        size: 13
        color: root.colors.inkFaint
    }
}
