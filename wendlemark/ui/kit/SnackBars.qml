import QtQuick
import QtQuick.Templates
import Wendlemark.Kit

// The overlay of Messenger's snack bars: one at a time, `duration` ms each,
// the others queued. Floating above the bottom inset: on the desktop
// centred and as wide as the text needs up to 560, compact the full width
// less 16 each side. A Popup above the sheets' (higher z), never modal,
// never focused, never closed by a press: it only shows.
Item {
    id: overlay

    property Palette colors: NativeColors.current
    property int duration: 4000
    // The message shown now ("" when none) and those waiting.
    readonly property string current: _current
    readonly property var queued: _queue

    property string _current: ""
    property var _queue: []

    readonly property bool compact: Metrics.compact
    readonly property real inset: Metrics.bottomInset
    readonly property Item _windowItem: Window.window ? Window.window.contentItem : null
    // The newest sheet open in this window, whose footer the bar keeps clear.
    readonly property var _sheet: {
        const open = Sheets.openSheets
        for (let i = open.length - 1; i >= 0; --i) {
            if (open[i].parent === _windowItem)
                return open[i]
        }
        return null
    }
    // Where that footer (or the sheet, without one) starts and ends, in the
    // window; none without a sheet.
    readonly property var _footerSpan: {
        const sheet = _sheet
        if (!sheet)
            return null
        const footer = sheet.content && sheet.content.footerItem ? sheet.content.footerItem : null
        const top = sheet.y + sheet.topPadding + (footer ? footer.y : 0)
        return { top: top, bottom: footer ? top + footer.height : sheet.y + sheet.height }
    }

    function show(text) {
        if (_current === "") {
            _current = text
            timer.restart()
        } else {
            _queue = _queue.concat([text])
        }
    }

    function next() {
        if (_queue.length > 0) {
            _current = _queue[0]
            _queue = _queue.slice(1)
            timer.restart()
        } else {
            _current = ""
        }
    }

    Component.onCompleted: {
        if (!Messenger.host)
            Messenger.host = overlay
    }

    // The host tells where its bar stands.
    Binding {
        target: Messenger
        when: Messenger.host === overlay
        property: "snackArea"
        value: popup.visible ? Qt.rect(popup.x, popup.y, popup.width, popup.height)
                             : Qt.rect(0, 0, 0, 0)
    }
    Binding {
        target: Messenger
        when: Messenger.host === overlay
        property: "snackWindow"
        value: overlay.Window.window
    }
    Component.onDestruction: {
        if (Messenger.host === overlay) {
            Messenger.snackArea = Qt.rect(0, 0, 0, 0)
            Messenger.snackWindow = null
        }
    }

    Timer {
        id: timer
        interval: overlay.duration
        onTriggered: overlay.next()
    }

    Popup {
        id: popup
        parent: overlay._windowItem
        z: 1000
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        visible: overlay._current !== "" && parent !== null
        padding: 0
        // The template's own size is none: as large as its content.
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                contentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 contentHeight + topPadding + bottomPadding)
        readonly property real windowWidth: parent ? parent.width : 0
        readonly property real windowHeight: parent ? parent.height : 0
        width: overlay.compact ? windowWidth - 32
                               : Math.min(560, Math.ceil(message.implicitWidth) + 32, windowWidth - 32)
        x: (windowWidth - width) / 2
        // Above the bottom inset, or above a bar along the bottom edge (the
        // compact tab bar), or above a sheet's footer that it would cover
        // there.
        readonly property real baseY: windowHeight - height
                                      - (Messenger.bottomBar > 0 ? Messenger.bottomBar + 8
                                                                 : overlay.inset)
        // Above a shown page footer it would cover there.
        readonly property real restingY: {
            let top = baseY
            for (const item of Messenger.clearOf) {
                if (!item || !item.visible || item.Window.window !== overlay.Window.window)
                    continue
                const r = item.mapToItem(null, 0, 0, item.width, item.height)
                if (r.height > 0 && r.x < x + width && r.x + r.width > x
                        && r.y < top + height && r.y + r.height > top)
                    top = r.y - 8 - height
            }
            return Math.max(0, top)
        }
        readonly property var footerSpan: overlay._footerSpan
        y: footerSpan && restingY + height > footerSpan.top && restingY < footerSpan.bottom
           ? Math.max(0, footerSpan.top - 8 - height) : restingY
        enter: null
        exit: null

        background: Rectangle {
            color: overlay.colors.ink
        }
        // Its parts measure each other by id, so it is built at once, not deferred.
        contentItem: Item { // qmllint disable deferred-property-id
            implicitHeight: Math.max(48, message.implicitHeight + 28)
            Text {
                id: message
                objectName: "snackText"
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: overlay._current
                wrapMode: Text.Wrap
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(13)
                color: overlay.colors.sheetSurface
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }
}
