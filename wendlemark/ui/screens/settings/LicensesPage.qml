pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The open-source notices of what the application ships: one row per
// notice (the linked libraries, then the fonts and icons), a tap shows or
// hides its text. A full page with a back control; no application name,
// version or icon of its own.
Rectangle {
    id: page
    objectName: "licenses-page"

    property Palette colors: NativeColors.current
    readonly property bool compact: Metrics.compact
    property var popAction: null
    // The path of the notice shown open, "" for none.
    property string opened: ""

    color: colors.canvasBase

    LicenseNotices {
        id: notices
    }

    function back() {
        // A callback property (the stack gives it), which the tools cannot type.
        if (page.popAction)
            page.popAction() // qmllint disable type
    }

    ListView {
        id: list
        objectName: "licenses-list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: notices.entries
        // The header and the footer are built from their files (a component
        // of this file could not be built as a list's header or footer in
        // Qt 6.4); the header takes this page as its owner.
        header: Qt.createComponent(Qt.resolvedUrl("LicensesHeader.qml"))
        footer: Qt.createComponent(Qt.resolvedUrl("LicensesFooter.qml"))
        delegate: HairlineRow {
            id: row
            required property var modelData
            required property int index
            readonly property bool open: page.opened === modelData.path
            objectName: "license-" + index
            colors: page.colors
            width: list.width
            topLine: index === 0
            minHeight: 48
            leftPadding: page.compact ? 20 : 30
            rightPadding: page.compact ? 20 : 30
            topPadding: 14
            bottomPadding: 14
            semanticLabel: modelData.name
            tapAction: function () { page.opened = row.open ? "" : row.modelData.path }
            Column {
                width: parent.width
                spacing: 10
                Item {
                    width: parent.width
                    height: nameText.height
                    Text {
                        id: nameText
                        width: parent.width - 30
                        text: row.modelData.name
                        color: page.colors.ink
                        font.pointSize: KitLayout.points(14)
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Icon {
                        x: parent.width - width
                        anchors.verticalCenter: nameText.verticalCenter
                        name: row.open ? "expand_less" : "expand_more"
                        size: 18
                        color: page.colors.inkMuted
                    }
                }
                Loader {
                    active: row.open
                    width: parent.width
                    Component.onCompleted: setSource(Qt.resolvedUrl("LicenseText.qml"), {
                        colors: Qt.binding(function () { return page.colors }),
                        text: Qt.binding(function () { return notices.text(row.modelData.path) }),
                    })
                }
            }
        }
    }

    Binding {
        target: list.headerItem
        when: list.headerItem !== null
        property: "page"
        value: page
    }
}
