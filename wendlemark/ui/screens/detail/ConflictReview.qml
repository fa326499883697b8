pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// Review mode's conflict section: a choice per open conflict, keep-all
// actions, the failure lines of the last application and the bar that
// applies the choices. The desktop form is a table whose list ends with the
// collapsed run history (`runsFooter`); the compact form is a list of
// entries and has no Clear choices.
Item {
    id: review

    property Palette colors: NativeColors.current
    property bool compact: false
    // The open conflicts, oldest first.
    property list<conflictRow> conflicts
    // The page's ConflictResolutionController (null: nothing can be chosen).
    property var resolution: null
    property string deviceName
    property string remoteLabel
    property string localRoot
    property bool syncing: false
    // The desktop list's last item (the collapsed run history).
    property Component runsFooter: null

    readonly property alias listView: list
    // The table's columns, which the desktop head's header draws.
    readonly property alias tableColumns: columns
    readonly property int openCount: conflicts.length
    readonly property int chosenCount: resolution ? (resolution.choices,
                                                     resolution.chosenCount(conflicts)) : 0
    readonly property bool canApply: resolution ? (resolution.choices, resolution.applying,
                                                   resolution.canApply(conflicts, syncing)) : false
    readonly property string failureText: resolution ? resolution.failureMessage : ""

    function bulk(name) {
        if (resolution)
            resolution.chooseAll(conflicts, name)
    }

    // What every table line shares, worked out once rather than per line:
    // its cells' x and widths, and its two mono sizes.
    QtObject {
        id: lines
        readonly property var offsets: columns.offsets
        readonly property var widths: columns.widths
        readonly property real pathX: 30 + (offsets[0] || 0)
        readonly property real pathWidth: widths[0] || 0
        readonly property real mineX: 30 + (offsets[1] || 0)
        readonly property real mineWidth: widths[1] || 0
        readonly property real theirsX: 30 + (offsets[2] || 0)
        readonly property real theirsWidth: widths[2] || 0
        readonly property real choiceX: 30 + (offsets[3] || 0)
        readonly property real choiceWidth: widths[3] || 0
        readonly property real pathPoints: KitLayout.points(12.5)
        readonly property real factPoints: KitLayout.points(11.5)
    }

    TableLayout {
        id: columns
        width: review.width - 60
        columns: (L10n.revision, [
            { label: L10n.fileColumn },
            { label: L10n.yoursColumn(review.deviceName), width: 150 },
            { label: L10n.theirsColumn(review.remoteLabel), width: 150 },
            { label: L10n.keepColumn, width: review.keepWidth }
        ])
    }
    // The choices' column is 210 wide unless a translation's choices need
    // more to show whole (each segment holds its label 8 in from its sides;
    // a chosen label is semibold).
    readonly property real keepWidth: Math.max(210, 3 * (Math.ceil(Math.max(
        mineMetrics.advanceWidth, theirsMetrics.advanceWidth, bothMetrics.advanceWidth)) + 16) + 4)
    TextMetrics {
        id: mineMetrics
        font.pointSize: KitLayout.points(12)
        font.weight: Font.DemiBold
        text: L10n.mineChoice
    }
    TextMetrics {
        id: theirsMetrics
        font: mineMetrics.font
        text: L10n.theirsChoice
    }
    TextMetrics {
        id: bothMetrics
        font: mineMetrics.font
        text: L10n.bothChoice
    }

    // Only the form in use is built: a review table may hold many rows, and
    // its first frame should not pay for the other form's parts. Each form
    // is built from its file with this section as its owner, so that what it
    // reads of the section is typed.
    Loader {
        id: head
        width: parent.width
        readonly property url headFile: Qt.resolvedUrl(review.compact ? "ConflictReviewCompactHead.qml"
                                                                      : "ConflictReviewDesktopHead.qml")
        onHeadFileChanged: setSource(headFile, { review: review })
        Component.onCompleted: setSource(headFile, { review: review })
    }
    ListView {
        id: list
        objectName: "conflict-list"
        anchors.top: head.bottom
        anchors.bottom: failures.top
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // The rows come once the page is complete: the head above is loaded
        // after the list, and rows placed before its height is known would
        // fill a taller list than the one shown.
        property bool headPlaced: false
        model: headPlaced ? review.conflicts : null
        Component.onCompleted: headPlaced = true
        reuseItems: true
        // Rows are built as they scroll in (and reused), not ahead of the
        // view: each row is a table line with a choice control, and rows
        // built past the view's edge made the first frame twice as slow.
        cacheBuffer: 0
        delegate: review.compact ? compactEntry : tableLine
        footer: review.compact ? null : review.runsFooter
    }

    // A file's size and time (or that it is missing), in a table line's cell.
    component FactCell: Text {
        id: fact

        property string path
        property string localRoot
        property Palette colors: NativeColors.current

        height: 51
        clip: true
        font.family: Theme.monoFont
        color: fact.colors.inkMuted
        verticalAlignment: Text.AlignVCenter
        text: (L10n.revision, DetailTexts.describeLine(fact.localRoot, fact.path))
        elide: Text.ElideRight
    }

    // A table line (the columns of `columns`, 30 of side padding, a
    // hairline below), drawn with its cells placed directly: the list
    // builds one per row, so it holds only the three texts, the choice and
    // the hairline.
    Component {
        id: tableLine
        Item {
            id: line
            required property conflictRow modelData
            width: ListView.view ? ListView.view.width : 0
            height: 52

            // Drawn as MonoText draws (the same font, size and colours).
            Text {
                x: lines.pathX
                width: lines.pathWidth
                height: 51
                clip: true
                font.family: Theme.monoFont
                font.pointSize: lines.pathPoints
                color: review.colors.ink
                verticalAlignment: Text.AlignVCenter
                text: line.modelData.relPath
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                Fit.elides: Fit.Path
            }
            FactCell {
                x: lines.mineX
                width: lines.mineWidth
                font.pointSize: lines.factPoints
                colors: review.colors
                localRoot: review.localRoot
                path: line.modelData.conflictRelPath
            }
            FactCell {
                x: lines.theirsX
                width: lines.theirsWidth
                font.pointSize: lines.factPoints
                colors: review.colors
                localRoot: review.localRoot
                path: line.modelData.relPath
            }
            ChoiceControl {
                x: lines.choiceX
                width: lines.choiceWidth
                height: 51
                clip: true
                colors: review.colors
                row: line.modelData
                resolution: review.resolution
            }
            Hairline {
                y: 51
                colors: review.colors
            }
        }
    }

    Component {
        id: compactEntry
        Column {
            id: entry
            required property conflictRow modelData
            width: ListView.view ? ListView.view.width : 0
            topPadding: 14
            spacing: 7
            MonoText {
                x: 20
                width: parent.width - 40
                colors: review.colors
                size: 12.5
                color: review.colors.ink
                text: entry.modelData.relPath
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                Fit.elides: Fit.Path
            }
            MonoText {
                x: 20
                width: parent.width - 40
                colors: review.colors
                size: 11
                color: review.colors.ink
                textFormat: Text.StyledText
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                function muted(t) {
                    return "<font color=\"" + review.colors.inkMuted + "\">" + t + " </font>"
                }
                function escaped(t) {
                    return t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                }
                text: (L10n.revision, muted(L10n.yoursLabel)
                       + escaped(DetailTexts.describeLine(review.localRoot,
                                                         entry.modelData.conflictRelPath))
                       + "&nbsp;&nbsp;&nbsp;" + muted(L10n.theirsLabel)
                       + escaped(DetailTexts.describeLine(review.localRoot,
                                                         entry.modelData.relPath)))
            }
            Item { width: 1; height: 7 }
            ChoiceControl {
                colors: review.colors
                width: parent.width
                phone: true
                row: entry.modelData
                resolution: review.resolution
            }
            Hairline { width: parent.width; colors: review.colors }
        }
    }

    Text {
        id: failures
        objectName: "conflict-failures"
        anchors.bottom: bar.top
        x: review.compact ? 20 : 30
        width: parent.width - 2 * x
        height: visible ? implicitHeight + 16 : 0
        topPadding: 8
        bottomPadding: 8
        visible: review.failureText !== ""
        text: review.failureText
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(12)
        lineHeightMode: Text.FixedHeight
        lineHeight: 18
        color: review.colors.danger
        wrapMode: Text.Wrap
    }

    Item {
        id: bar
        anchors.bottom: parent.bottom
        width: parent.width
        height: (review.compact ? 48 : 44) + 28 + (review.compact ? Metrics.bottomInset : 0)
        Hairline { width: parent.width; colors: review.colors }
        Row {
            x: review.compact ? 20 : 30
            y: 14
            width: parent.width - 2 * x
            spacing: review.compact ? 14 : 10
            MonoText {
                id: summary
                objectName: "chosen-summary"
                anchors.verticalCenter: parent.verticalCenter
                colors: review.colors
                size: review.compact ? 11 : 11.5
                lineHeightFactor: review.compact ? 1.5 : 0
                width: review.compact ? parent.width - 14 - apply.width
                                      : parent.width - clear.width - apply.width - 30
                wrapMode: Text.Wrap
                text: (L10n.revision, L10n.chosenSummary(review.chosenCount, review.openCount,
                                                         review.openCount - review.chosenCount))
            }
            HeaderAction {
                id: clear
                visible: !review.compact
                width: visible ? implicitWidth : 0
                anchors.verticalCenter: parent.verticalCenter
                colors: review.colors
                label: L10n.clearChoicesAction
                controlKey: "conflicts-clear"
                tapAction: review.chosenCount > 0 && review.resolution
                           ? function () { review.resolution.clearChoices() } : null
            }
            BlockButton {
                id: apply
                anchors.verticalCenter: parent.verticalCenter
                colors: review.colors
                // Half the bar, or 170 on the desktop, unless the label
                // needs more: the summary beside it wraps instead.
                width: Math.max(review.compact ? (parent.width - 14) / 2 : 170, naturalWidth)
                implicitHeight: review.compact ? 48 : 44
                fill: review.colors.accent
                textColor: review.colors.onAccent
                controlKey: "apply-choices"
                label: review.resolution && review.resolution.applying
                       ? L10n.applyingAction
                       : (L10n.revision, L10n.applyChoicesAction(review.chosenCount))
                tapAction: review.canApply ? function () { review.resolution.apply(review.conflicts) }
                                           : null
            }
        }
    }
}
