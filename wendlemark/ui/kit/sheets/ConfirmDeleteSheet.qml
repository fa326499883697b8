pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The content of Kit.confirmDelete's sheet.
SheetScaffold {
    id: confirm

    property string body
    property string confirmLabel

    objectName: "confirmDeleteSheet"
    stackActions: true
    subtitle: Component {
        ProseText {
            objectName: "confirmDeleteBody"
            text: confirm.body
        }
    }
    actions: [
        {
            label: L10n.cancelAction,
            style: SheetActionStyle.outlined,
            key: "confirm-cancel",
            onPressed: function () { confirm.sheet.close(false) }
        },
        {
            label: confirm.confirmLabel,
            style: SheetActionStyle.danger,
            key: "confirm-delete",
            onPressed: function () { confirm.sheet.close(true) }
        }
    ]
}
