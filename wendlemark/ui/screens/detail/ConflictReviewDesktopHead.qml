pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The head of review mode's desktop table: how many conflicts are open, the
// help, keep all mine or theirs, and the columns' header.
Column {
    id: head

    required property ConflictReview review

    width: parent ? parent.width : 0
    Item {
        width: parent.width
        height: Math.max(headTexts.implicitHeight, keepAll.height) + 44
        Column {
            id: headTexts
            x: 30
            y: 22
            width: parent.width - 60 - keepAll.width - 20
            spacing: 10
            EyebrowText {
                colors: head.review.colors
                color: head.review.colors.warning
                text: (L10n.revision, L10n.conflictsOpenHeading(head.review.openCount))
            }
            Text {
                width: parent.width
                text: L10n.conflictChoicesHelp
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(12.5)
                color: head.review.colors.inkMuted
                wrapMode: Text.Wrap
            }
        }
        Row {
            id: keepAll
            anchors.right: parent.right
            anchors.rightMargin: 30
            y: 22
            spacing: 10
            HeaderAction {
                colors: head.review.colors
                label: L10n.keepAllMineAction
                controlKey: "conflicts-keep-all-mine"
                tapAction: function () { head.review.bulk(NameTables.keepMine) }
            }
            HeaderAction {
                colors: head.review.colors
                label: L10n.keepAllTheirsAction
                controlKey: "conflicts-keep-all-theirs"
                tapAction: function () { head.review.bulk(NameTables.keepTheirs) }
            }
        }
    }
    TableHeader {
        colors: head.review.colors
        layout: head.review.tableColumns
        topColor: head.review.colors.warningEdge
        height: 30
    }
}
