pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The one open conflict of a pairing in normal mode: its file, both
// versions' facts, and Keep mine / Keep theirs / Keep both, which act at
// once (the page confirms Keep theirs first). Busy while the conflict is
// being resolved or the pairing syncs: the buttons are disabled then.
Column {
    id: card

    property Palette colors: NativeColors.current
    property conflictRow row
    property string deviceName
    // The folder whose files the facts describe.
    property string localRoot
    property bool busy: false
    property bool compact: false
    // resolveAction(row, resolution name)
    property var resolveAction: function (row, resolution) {}

    readonly property var buttons: (L10n.revision, [
        { key: "conflict-keep-mine", label: L10n.keepMineAction, value: NameTables.keepMine },
        { key: "conflict-keep-theirs", label: L10n.keepTheirsAction, value: NameTables.keepTheirs },
        { key: "conflict-keep-both", label: L10n.keepBothAction, value: NameTables.keepBoth }
    ])

    objectName: "single-conflict"
    width: parent ? parent.width : 0
    spacing: 12

    Item {
        width: parent.width
        height: heading.implicitHeight
        EyebrowText {
            id: heading
            colors: card.colors
            color: card.colors.warning
            text: (L10n.revision, L10n.conflictsOpenHeading(1))
        }
        EyebrowText {
            visible: !card.compact
            anchors.right: parent.right
            colors: card.colors
            text: L10n.bothVersionsKept
        }
    }

    Rectangle {
        width: parent.width
        height: box.implicitHeight + 2 * box.y
        color: "transparent"
        border.width: 1
        border.color: card.colors.warningEdge

        Grid {
            id: box
            x: card.compact ? 12 : 18
            y: x
            width: parent.width - 2 * x
            columns: card.compact ? 1 : 2
            columnSpacing: 24
            rowSpacing: 14
            verticalItemAlignment: Grid.AlignVCenter

            Column {
                width: card.compact ? box.width : box.width - 24 - buttonRow.width
                spacing: 7
                Text {
                    objectName: "conflict-path"
                    width: parent.width
                    text: card.row.relPath
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(14)
                    font.weight: Font.DemiBold
                    color: card.colors.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Fit.elides: Fit.Path
                }
                MonoText {
                    objectName: "conflict-details"
                    width: parent.width
                    colors: card.colors
                    size: 11
                    lineHeightFactor: 1.65
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    text: (L10n.revision, L10n.conflictVersionDetails(
                               card.deviceName, card.row.conflictRelPath,
                               DetailTexts.describeLine(card.localRoot, card.row.conflictRelPath),
                               DetailTexts.describeLine(card.localRoot, card.row.relPath)))
                }
            }
            // The three buttons side by side, 118 wide on the desktop or
            // sharing the width on the compact form; a translation that
            // needs more widens all three alike on the desktop and stacks
            // them across the full width on the compact form, so that no
            // label, and no choice, is cut.
            Grid {
                id: buttonRow
                spacing: 8
                property real widest: 0
                readonly property real shared: (box.width - 16) / 3
                readonly property bool stacked: card.compact && widest > shared
                readonly property real buttonWidth: !card.compact ? Math.max(118, widest)
                                                    : stacked ? box.width : shared
                columns: stacked ? 1 : 3
                width: card.compact ? box.width : 3 * buttonWidth + 16
                function measure() {
                    let most = 0
                    for (let i = 0; i < buttonRepeater.count; ++i) {
                        const button = buttonRepeater.itemAt(i)
                        if (button)
                            most = Math.max(most, button.naturalWidth)
                    }
                    widest = most
                }
                Repeater {
                    id: buttonRepeater
                    model: card.buttons
                    onItemAdded: buttonRow.measure()
                    BlockButton {
                        required property var modelData
                        colors: card.colors
                        width: buttonRow.buttonWidth
                        label: modelData.label
                        controlKey: modelData.key
                        tapAction: card.busy ? null
                                   : function () { card.resolveAction(card.row, modelData.value) }
                        onNaturalWidthChanged: buttonRow.measure()
                    }
                }
            }
        }
    }
}
