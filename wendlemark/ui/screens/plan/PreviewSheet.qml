pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The preview of a run: the summary, the first operations of the plan in
// its order, and "Close" (false) or "Run sync" (true; only with
// operations). Opened by PlanDialogs.showPreview; the texts are fixed when
// the sheet opens.
SheetScaffold {
    id: preview

    // The plan; the texts list only its first operations.
    property syncPlan plan
    readonly property var texts: PlanSheetFormat.preview(plan)

    objectName: "previewSheet"
    title: L10n.previewTitle
    subtitle: Component {
        Text {
            objectName: "preview-summary"
            text: preview.texts.summary
            font.family: Kit.tabularFont
            font.pointSize: KitLayout.points(13)
            color: preview.colors.inkMuted
            lineHeightMode: Text.FixedHeight
            lineHeight: 13 * 1.55
            wrapMode: Text.Wrap
        }
    }
    actions: [
        {
            label: L10n.previewCloseAction,
            style: SheetActionStyle.outlined,
            key: "preview-close",
            onPressed: function () { preview.sheet.close(false) }
        },
        {
            label: L10n.runSyncAction,
            style: SheetActionStyle.filled,
            flex: 1.4,
            key: "preview-run",
            onPressed: preview.texts.canRun ? function () { preview.sheet.close(true) } : null
        }
    ]

    Column {
        Repeater {
            objectName: "preview-rows"
            model: preview.texts.rows
            LedgerRow {
                required property var modelData
                colors: preview.colors
                row: modelData
            }
        }
    }
    Item {
        visible: preview.texts.more !== ""
        height: visible ? more.height + 24 : 0
        MonoText {
            id: more
            objectName: "preview-more"
            x: 20
            y: 12
            colors: preview.colors
            size: 11.5
            text: preview.texts.more
        }
    }
    Item {
        height: note.height + 28
        FootNote {
            id: note
            objectName: "preview-note"
            x: 20
            y: 14
            width: parent.width - 40
            colors: preview.colors
            size: 12
            text: L10n.previewNotRunNote
        }
    }
}
