pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// A compact page that picks one entry ({value, label}) of a list: the
// current one carries a check mark; a tap closes the page with that value
// (finished), the back chevron without one. The rows scroll with their
// foot note when they do not fit.
Rectangle {
    id: page
    objectName: "setting-choice-page"

    property Palette colors: NativeColors.current
    property string title
    property var entries: []
    property var current
    // Identifier of a row: keyPrefix + value ("theme-dark", "locale-ja").
    property string keyPrefix
    property string footNote
    property var popAction: null

    signal finished(var value)

    color: colors.canvasBase

    Column {
        id: head
        width: page.width
        Item {
            width: 1
            height: (Metrics.safeTop, Metrics.compactTopInset(70))
        }
        ScreenHeader {
            colors: page.colors
            title: page.title
            titleSize: 32
            backAction: function () {
                if (page.popAction)
                    page.popAction()
            }
        }
        Item { width: 1; height: 24 }
    }

    Flickable {
        objectName: "setting-choice-list"
        y: head.height
        width: page.width
        height: page.height - head.height
        contentHeight: rows.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: rows
            width: page.width
            Repeater {
                model: page.entries
                HairlineRow {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool chosen: modelData.value === page.current
                    objectName: page.keyPrefix + modelData.value
                    colors: page.colors
                    topLine: index === 0
                    minHeight: 52
                    leftPadding: 20
                    rightPadding: 20
                    semanticLabel: modelData.label
                    Accessible.checkable: true
                    Accessible.checked: chosen
                    tapAction: function () { page.finished(row.modelData.value) }
                    Text {
                        y: (52 - height) / 2
                        width: parent.width - 30
                        text: row.modelData.label
                        color: page.colors.ink
                        font.pointSize: KitLayout.points(14)
                        elide: Text.ElideRight
                    }
                    Icon {
                        objectName: "setting-choice-check"
                        visible: row.chosen
                        x: parent.width - width
                        y: (52 - height) / 2
                        name: "check"
                        size: 18
                        color: page.colors.accent
                        Accessible.ignored: false
                        Accessible.role: Accessible.StaticText
                        Accessible.name: L10n.selectedSemantics
                    }
                }
            }
            FootNote {
                x: 20
                width: page.width - 40
                topPadding: 14
                bottomPadding: 14 + Metrics.bottomInset
                colors: page.colors
                text: page.footNote
            }
        }
    }
}
