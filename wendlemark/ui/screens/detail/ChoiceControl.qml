import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// A review row's choice: Mine, Theirs, Both. Tapping the chosen segment
// again clears the choice. Never disabled, also not while an application
// runs.
SegmentedGrid {
    id: control

    property var row: ({ id: 0 })
    // The page's ConflictResolutionController.
    property var resolution: null
    property bool phone: false

    objectName: "conflict-choice-" + row.id
    items: (L10n.revision, [
        { value: "keepMine", label: L10n.mineChoice },
        { value: "keepTheirs", label: L10n.theirsChoice },
        { value: "keepBoth", label: L10n.bothChoice }
    ])
    selected: resolution ? (resolution.choices, resolution.choiceOf(row.id)) : ""
    changeAction: function (value) { if (resolution) resolution.choose(row.id, value) }
    reselectAction: function () { if (resolution) resolution.clearChoice(row.id) }
    background: colors.canvasBase
    border: colors.hairline
    cellHeight: phone ? 44 : 52
    labelSize: phone ? 12.5 : 12
    fillHeight: !phone
}
