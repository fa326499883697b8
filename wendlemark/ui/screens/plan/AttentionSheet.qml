pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The delete confirmation of a run the delete guard stopped: what would be
// deleted, and "Keep …" (false) or "Delete n files" (true). Only the two
// actions close it, and Escape, which keeps the files as the first does.
// Opened by PlanDialogs.showAttention; the texts are fixed when the sheet
// opens.
SheetScaffold {
    id: attention

    // PlanSheetFormat.attention's texts of the plan.
    property var texts: ({})

    objectName: "attentionSheet"
    title: texts.headline
    stackActions: true
    escapeAction: function () { attention.sheet.close(false) }
    eyebrow: Component {
        Row {
            spacing: 10
            Icon {
                name: "warning"
                size: 17
                color: attention.colors.warning
                anchors.verticalCenter: parent.verticalCenter
            }
            EyebrowText {
                objectName: "attention-eyebrow"
                anchors.verticalCenter: parent.verticalCenter
                colors: attention.colors
                color: attention.colors.warning
                text: L10n.reviewBeforeRun
            }
        }
    }
    subtitle: Component {
        ProseText {
            objectName: "attention-body"
            colors: attention.colors
            text: attention.texts.body
        }
    }
    actions: [
        {
            label: attention.texts.keepLabel,
            style: SheetActionStyle.outlined,
            key: "attention-keep",
            onPressed: function () { attention.sheet.close(false) }
        },
        {
            label: attention.texts.deleteLabel,
            style: SheetActionStyle.danger,
            key: "attention-delete",
            onPressed: function () { attention.sheet.close(true) }
        }
    ]

    Item {
        height: lines.height + 8
        MonoText {
            id: lines
            objectName: "attention-lines"
            x: 20
            width: parent.width - 40
            colors: attention.colors
            size: 12
            lineHeightFactor: 2.0
            color: attention.colors.danger
            text: attention.texts.lines
            elide: Text.ElideRight
        }
    }
}
