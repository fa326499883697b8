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
//
// Keys: with `submitsOnEnter` (a form), Return or Enter that no control
// takes for itself presses the first filled action while it is enabled.
// `escapeAction`, when set, is what Escape does (a sheet that must be
// answered gives its safe answer); otherwise Escape dismisses a dismissible
// sheet. While `holdsChanges` is true (what the user typed), a click
// outside the sheet leaves it open; Escape and Cancel still close it.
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
    property bool submitsOnEnter: false
    property var escapeAction: null
    property bool holdsChanges: false

    readonly property bool compact: Metrics.compact
    readonly property alias flickable: flick
    // The snack bars stand clear of it.
    readonly property alias footerItem: footer

    // The filled action that Return presses, when it is enabled; null.
    function enterAction() {
        const list = actions || []
        for (let i = 0; i < list.length; ++i) {
            if (list[i].style === SheetActionStyle.filled)
                return list[i].onPressed ? list[i] : null
        }
        return null
    }

    // Scrolls the body so that `item` (inside it) is whole in sight, or
    // its top when it is taller than the body; nothing when it is in sight.
    function bringIntoView(item) {
        if (!item || !item.visible || !flick.contentItem)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        const bottom = top + item.height
        const last = Math.max(0, flick.contentHeight - flick.height)
        if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(last, bottom - flick.height)
        if (top < flick.contentY)
            flick.contentY = Math.max(0, Math.min(last, top))
    }

    Keys.onReturnPressed: function (event) { scaffold._enter(event) }
    Keys.onEnterPressed: function (event) { scaffold._enter(event) }
    function _enter(event) {
        const action = submitsOnEnter ? enterAction() : null
        if (action)
            action.onPressed()
        else
            event.accepted = false
    }

    // What the keyboard reaches in the body comes into view.
    Connections {
        target: scaffold.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            const item = scaffold.Window.window ? scaffold.Window.window.activeFocusItem : null
            for (let p = item; p; p = p.parent) {
                if (p === body) {
                    scaffold.bringIntoView(item)
                    return
                }
            }
        }
    }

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

        // A Repeater rather than a Loader builds the eyebrow and the
        // subtitle: in Qt 6.4 only a view can build a component that its file
        // binds to its own ids (pragma ComponentBehavior: Bound).
        Column {
            width: header.inner
            visible: scaffold.eyebrow !== null
            Repeater {
                model: scaffold.eyebrow !== null ? 1 : 0
                delegate: scaffold.eyebrow
                onItemAdded: function (index, item) {
                    item.width = Qt.binding(function () { return header.inner })
                }
            }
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
        Column {
            objectName: "sheetSubtitle"
            width: header.inner
            visible: scaffold.subtitle !== null
            Repeater {
                model: scaffold.subtitle !== null ? 1 : 0
                delegate: scaffold.subtitle
                onItemAdded: function (index, item) {
                    item.width = Qt.binding(function () { return header.inner })
                }
            }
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
