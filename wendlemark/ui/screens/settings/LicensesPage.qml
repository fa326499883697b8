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
        if (page.popAction)
            page.popAction()
    }

    ListView {
        id: list
        objectName: "licenses-list"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: notices.entries
        header: Column {
            width: list.width
            Item {
                visible: page.compact
                width: 1
                height: (Metrics.safeTop, Metrics.compactTopInset(70))
            }
            ScreenHeader {
                visible: page.compact
                colors: page.colors
                title: L10n.thirdPartyLicensesAction
                titleSize: 32
                backAction: page.back
            }
            DesktopHeader {
                visible: !page.compact
                colors: page.colors
                title: L10n.thirdPartyLicensesAction
                backAction: page.back
            }
            Item { width: 1; height: page.compact ? 24 : 0 }
        }
        footer: Item {
            width: 1
            height: 24 + Metrics.bottomInset
        }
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
                    // The notices keep their own line breaks; a line wider
                    // than the page wraps, at a space where it has one.
                    sourceComponent: MonoText {
                        objectName: "license-text"
                        width: parent ? parent.width : 0
                        colors: page.colors
                        size: 11
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        text: notices.text(row.modelData.path)
                    }
                }
            }
        }
    }
}
