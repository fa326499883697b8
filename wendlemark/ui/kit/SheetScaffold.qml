import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// The standard content of a sheet: header (eyebrow, title, subtitle), a
// body that scrolls, and the footer. Compact, it fills the sheet and the
// footer stands at its bottom; on the desktop it is as tall as it needs
// and the body scrolls once the panel is at its greatest height.
//
//     Component {
//         id: chooser
//         SheetScaffold {
//             title: L10n.concurrencyTitle
//             subtitle: Component { ProseText { text: L10n.concurrencyBody } }
//             actions: [{ label: L10n.cancelAction, onPressed: function () { sheet.close() } }]
//             SheetSection { title: L10n.optionsLabel; flush: true; ...rows... }
//         }
//     }
//     Sheets.open(chooser, {}, { scrimHeight: 240 }).then(...)
//
// `sheet` is set by the sheet that shows the scaffold: `sheet.close(value)`.
Item {
    id: scaffold

    property Palette colors: NativeColors.current
    property var sheet: null
    property string title
    property Component eyebrow: null
    property Component subtitle: null
    // The body's items, each stretched to the full width.
    default property alias content: body.data
    property var textAction: null
    property var actions: []
    property bool stackActions: false

    readonly property bool compact: Metrics.compact
    readonly property alias flickable: flick
    // The snack bars stand clear of it.
    readonly property alias footerItem: footer

    implicitWidth: 470
    implicitHeight: header.implicitHeight + body.implicitHeight + footer.implicitHeight

    Column {
        id: header
        width: parent.width
        leftPadding: 20
        rightPadding: 20
        topPadding: scaffold.compact ? 24 : 18
        bottomPadding: scaffold.compact ? 18 : 14

        readonly property real inner: width - leftPadding - rightPadding

        Loader {
            width: header.inner
            active: scaffold.eyebrow !== null
            visible: active
            sourceComponent: scaffold.eyebrow
        }
        Item {
            width: 1
            height: 14
            visible: scaffold.eyebrow !== null
        }
        SheetTitleText {
            objectName: "sheetTitle"
            width: header.inner
            colors: scaffold.colors
            size: scaffold.compact ? 24 : 18
            text: scaffold.title
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 10
            visible: scaffold.subtitle !== null
        }
        Loader {
            objectName: "sheetSubtitle"
            width: header.inner
            active: scaffold.subtitle !== null
            visible: active
            sourceComponent: scaffold.subtitle
        }
    }

    Flickable {
        id: flick
        objectName: "sheetBody"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentWidth: width
        contentHeight: body.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Shown for as long as the body is longer than its room, so that a
        // sheet opened at its top says there is more below.
        ScrollBar.vertical: ScrollBar {
            policy: flick.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        StretchColumn {
            id: body
            width: flick.width
        }
    }

    SheetFooter {
        id: footer
        objectName: "sheetFooter"
        anchors.bottom: parent.bottom
        width: parent.width
        colors: scaffold.colors
        textAction: scaffold.textAction
        actions: scaffold.actions
        stackActions: scaffold.stackActions
    }
}
