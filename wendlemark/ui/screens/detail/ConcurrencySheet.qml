pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The parallel-transfers chooser: 1, 2, 4 or 8, the current value
// selected. Any segment closes the sheet with its number, the selected one
// too; Cancel and dismissing give no value. Opened by the detail page:
//   Sheets.open(concurrencySheet, { current: 4 }, { scrimHeight: 240 })
SheetScaffold {
    id: chooser

    property int current: 4

    objectName: "concurrencySheet"
    title: L10n.parallelTransfersLabel
    subtitle: Component {
        ProseText {
            colors: chooser.colors
            text: L10n.parallelTransfersHelp
        }
    }
    actions: [
        {
            label: L10n.cancelAction,
            style: SheetActionStyle.outlined,
            flex: 1,
            key: "concurrency-cancel",
            onPressed: function () { chooser.sheet.close() }
        }
    ]

    SheetSection {
        SegmentedGrid {
            id: grid
            colors: chooser.colors
            items: [
                { value: 1, label: "1" }, { value: 2, label: "2" },
                { value: 4, label: "4" }, { value: 8, label: "8" }
            ]
            selected: chooser.current
            cellHeight: 44
            labelSize: 13
            changeAction: function (value) { chooser.sheet.close(value) }
            reselectAction: function () { chooser.sheet.close(chooser.current) }
        }
    }
}
