pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The kind chooser before a new account's form: closes with the kind's
// name, or undefined when cancelled.
SheetScaffold {
    id: chooser

    objectName: "accountChooser"
    title: L10n.connectStorageTitle
    actions: [{
        label: L10n.cancelAction,
        style: SheetActionStyle.outlined,
        flex: 1,
        key: "chooser-cancel",
        onPressed: function () { chooser.sheet.close(undefined) }
    }]

    AccountFormModel {
        id: kinds
        catalogue: L10n
    }

    SheetSection {
        colors: chooser.colors
        flush: true
        Repeater {
            model: kinds.chooserItems
            delegate: HairlineRow {
                id: row
                required property var modelData
                objectName: "provider-" + modelData.kind
                colors: chooser.colors
                minHeight: 44
                leftPadding: 20
                rightPadding: 20
                topPadding: 12
                bottomPadding: 12
                semanticLabel: modelData.label
                keyboardReach: true
                tapAction: function () { chooser.sheet.close(row.modelData.kind) }

                Item {
                    width: row.width - row.leftPadding - row.rightPadding
                    height: Math.max(texts.implicitHeight, chevron.implicitHeight)
                    Column {
                        id: texts
                        width: parent.width - 12 - chevron.width
                        spacing: 8
                        MonoText {
                            colors: chooser.colors
                            size: 9.5
                            text: row.modelData.label.toUpperCase()
                            font.letterSpacing: 0.76
                            lineHeightFactor: 1.0
                        }
                        Text {
                            width: parent.width
                            text: row.modelData.summary
                            font.family: Theme.bodyFont
                            font.pointSize: KitLayout.points(14)
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 14 * 1.35
                            color: chooser.colors.ink
                            wrapMode: Text.Wrap
                        }
                    }
                    Chevron {
                        id: chevron
                        colors: chooser.colors
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
    Item {
        implicitHeight: note.implicitHeight + 28
        FootNote {
            id: note
            x: 20
            y: 14
            width: parent.width - 40
            colors: chooser.colors
            size: 12
            text: L10n.providersComingSoon
        }
    }
}
