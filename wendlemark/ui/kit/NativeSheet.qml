pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Wendlemark.Kit
import Wendlemark.L10n

// The modal popup behind Sheets.open: a bottom sheet (compact) or a panel
// hanging from the top (desktop) over a scrim, with the caller's content.
// Its form, scrim and slide are fixed when it opens; its frame follows the
// window and the keyboard. Closes with a value through close(value); emits
// `finished` once, after it has closed, and then destroys itself.
Popup {
    id: sheet

    property Palette colors: NativeColors.current
    property bool dismissible: true
    property var edgeColor: null
    property real scrimHeight: 48
    // The item that had the focus before; it gets it back if still there.
    property Item opener: null
    // The opener had the keyboard's (visible) focus: the keyboard comes
    // into the sheet and goes back the same way.
    property bool keyboardOpened: false
    // The keyboard (not the pointer) was on the control that closed it: a
    // sheet opened at once in its place (a chooser's next step) takes the
    // keyboard in too.
    property bool keyboardClosed: false

    // Read once, when the sheet opens.
    property bool compact: false
    property bool reduced: false
    property string dismissText: ""

    // The content built by show().
    property Item content: null

    signal finished(var value)

    property var _value: undefined
    property bool _closing: false
    property bool _finished: false

    readonly property var frame: KitLayout.sheetFrame(compact, parent ? parent.width : 0,
                                                       parent ? parent.height : 0, scrimHeight,
                                                       // Qt 6.4's types give Qt.inputMethod as a plain QObject.
                                                       Qt.inputMethod.keyboardRectangle.height) // qmllint disable type
    readonly property real slide: (compact ? 0.05 : -0.05) * (parent ? parent.height : 0)

    // Builds the content and opens the sheet; false when the component
    // could not be built.
    function show(component, props) {
        const window = parent ? parent.Window.window : null
        compact = window ? window.width < 640 : false
        reduced = Metrics.reducedMotion
        dismissText = L10n.dismissAction
        if (!component || component.status !== Component.Ready)
            return false
        const item = component.createObject(holder, props)
        if (!item)
            return false
        if ("sheet" in item)
            item.sheet = sheet
        item.width = Qt.binding(function () { return holder.width })
        item.height = Qt.binding(function () { return holder.height })
        content = item
        open()
        return true
    }

    // Closes the sheet; the caller's promise resolves with `value`.
    function close(value) {
        if (_closing)
            return
        _closing = true
        _value = value
        const window = content ? content.Window.window : null
        const focused = window ? window.activeFocusItem : null
        const control = focused as T.Control
        const row = focused as HairlineRow
        keyboardClosed = (!!control && control.visualFocus) || (!!row && row.keyboardFocus)
        visible = false
    }

    modal: true
    focus: true
    padding: 0
    topPadding: 1
    leftPadding: compact ? 0 : 1
    rightPadding: compact ? 0 : 1
    bottomPadding: compact ? 0 : 1
    x: frame.x
    y: frame.y
    width: frame.width
    height: compact ? frame.height
                    : Math.min(frame.maxHeight, (content ? content.implicitHeight : 0) + topPadding + bottomPadding)
    // A click outside never throws away what the user typed.
    readonly property bool holdsChanges: {
        const scaffold = content as SheetScaffold
        return !!scaffold && scaffold.holdsChanges
    }
    closePolicy: !dismissible ? Popup.NoAutoClose
               : holdsChanges ? Popup.CloseOnEscape
               : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle {
        objectName: "sheetScrim"
        color: sheet.compact ? sheet.colors.panel : Qt.rgba(0, 0, 0, 0.22)
        Accessible.role: Accessible.Button
        Accessible.name: sheet.dismissText
    }

    enter: sheet.reduced ? null : enterTransition
    exit: sheet.reduced ? null : exitTransition

    readonly property Transition enterTransition: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 200
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            property: "y"
            from: sheet.frame.y + sheet.slide
            to: sheet.frame.y
            duration: 200
            easing.type: Easing.OutCubic
        }
    }
    readonly property Transition exitTransition: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: 200
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            property: "y"
            from: sheet.frame.y
            to: sheet.frame.y + sheet.slide
            duration: 200
            easing.type: Easing.OutCubic
        }
    }

    background: Rectangle {
        color: sheet.colors.sheetSurface
        Rectangle {
            anchors.fill: parent
            visible: !sheet.compact
            color: "transparent"
            border.width: 1
            border.color: sheet.colors.hairline
        }
        Rectangle {
            objectName: "sheetEdge"
            width: parent.width
            height: 1
            color: sheet.edgeColor !== null ? sheet.edgeColor : sheet.colors.hairline
        }
    }

    // show() builds the content into it by id, so it is built at once, not deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        id: holder
        objectName: "sheetContent"
        clip: !sheet.compact
        // Escape never reaches the page under a sheet that must be answered.
        // One that has a safe answer gives it.
        Keys.onEscapePressed: function (event) {
            event.accepted = true
            if (sheet.content && typeof sheet.content.escapeAction === "function")
                sheet.content.escapeAction()
            else if (sheet.dismissible)
                sheet.close(undefined)
        }
    }

    // The focus goes into the content, which may hand it to one of its
    // controls; when none takes it and the keyboard opened the sheet, the
    // first control in Tab order has it, shown as Tab would show it.
    onOpened: {
        if (!content)
            return
        content.forceActiveFocus()
        const window = content.Window.window
        if (!keyboardOpened || !window || window.activeFocusItem !== content)
            return
        const first = content.nextItemInFocusChain(true)
        for (let p = first; p; p = p.parent) {
            if (p === content) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
    onAboutToHide: _closing = true
    onClosed: {
        const value = _value
        _value = undefined
        if (opener)
            opener.forceActiveFocus(keyboardOpened ? Qt.TabFocusReason : Qt.OtherFocusReason)
        _finished = true
        finished(value)
        destroy()
    }
    // Gone with its window before it closed: the caller hears "dismissed".
    Component.onDestruction: {
        if (!_finished) {
            _finished = true
            finished(undefined)
        }
    }
}
