pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The head of review mode on a phone: how many conflicts are open, the
// help, and keep all mine or theirs.
Column {
    id: head

    required property ConflictReview review

    width: parent ? parent.width : 0
    Item {
        width: parent.width
        height: 18
    }
    Rectangle {
        width: parent.width
        height: 1
        color: head.review.colors.warningEdge
    }
    Column {
        width: parent.width
        height: implicitHeight
        topPadding: 14
        bottomPadding: 14
        leftPadding: 20
        rightPadding: 20
        spacing: 9
        EyebrowText {
            colors: head.review.colors
            color: head.review.colors.warning
            // Not "syncing paused": runs go on while conflicts are open.
            text: (L10n.revision, L10n.conflictsOpenHeading(head.review.openCount))
        }
        ProseText {
            width: parent.width - 40
            colors: head.review.colors
            text: L10n.conflictChoicesHelp
        }
    }
    ActionStrip {
        height: implicitHeight
        colors: head.review.colors
        actions: (L10n.revision, [
            { label: L10n.keepAllMineAction, controlKey: "conflicts-keep-all-mine",
              tapAction: function () { head.review.bulk(NameTables.keepMine) } },
            { label: L10n.keepAllTheirsAction, controlKey: "conflicts-keep-all-theirs",
              tapAction: function () { head.review.bulk(NameTables.keepTheirs) } }
        ])
    }
}
