import QtQuick
import Wendlemark.Kit

// The head of a desktop page: back control, title, a subtitle line (with
// the warning after " · " — a warning without a subtitle is not shown), a
// path line, and the actions, right-aligned in lines inside at most 60 % of
// the inner width, in list order.
Item {
    id: root

    property Palette colors: NativeColors.current
    property string title
    property string subtitle
    property string warningText
    property string pathLine
    property var backAction: null
    property list<Item> actions

    readonly property real topPadding: backAction !== null ? 26 : 30
    readonly property real innerWidth: Math.max(0, width - 60)
    readonly property var actionWidths: {
        const widths = []
        for (let i = 0; i < actions.length; ++i)
            widths.push(actions[i].implicitWidth)
        return widths
    }
    readonly property var wrapped: KitLayout.wrapLines(actionWidths, innerWidth * 0.6, 10)
    readonly property real actionLineHeight: {
        let h = 0
        for (let i = 0; i < actions.length; ++i)
            h = Math.max(h, actions[i].implicitHeight)
        return h
    }

    width: parent ? parent.width : 0
    implicitHeight: topPadding + Math.max(back.visible ? back.height : 0, texts.implicitHeight,
                                          actionBox.height) + 22

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    BackChevron {
        id: back
        objectName: "desktop-header-back"
        visible: root.backAction !== null
        x: 30 - 13
        y: root.topPadding
        colors: root.colors
        iconSize: 18
        tapAction: root.backAction
    }

    Column {
        id: texts
        x: 30 + (back.visible ? back.width - 13 : 0)
        y: root.topPadding
        width: root.width - 30 - x - (actionBox.visible ? actionBox.width + 20 : 0)

        Text {
            objectName: "desktop-header-title"
            width: parent.width
            text: root.title
            color: root.colors.ink
            font.family: Theme.headingFont
            font.pointSize: KitLayout.points(26)
            font.weight: Font.Bold
            font.letterSpacing: -0.52
            lineHeightMode: Text.FixedHeight
            lineHeight: 26 * 1.1
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            visible: root.subtitle !== ""
            width: 1
            height: 10
        }
        Text {
            objectName: "desktop-header-subtitle"
            visible: root.subtitle !== ""
            width: parent.width
            // Markup only for the coloured warning: a plain line is laid out
            // without parsing it first.
            textFormat: root.warningText === "" ? Text.PlainText : Text.StyledText
            text: root.warningText === "" ? root.subtitle
                  : root.escaped(root.subtitle) + " · <font color=\"" + root.colors.warning
                    + "\">" + root.escaped(root.warningText) + "</font>"
            color: root.colors.inkMuted
            font.family: Kit.tabularFont
            font.pointSize: KitLayout.points(13)
            // A narrow window takes the summary and its warning onto a
            // second line.
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
        }
        Item {
            visible: root.pathLine !== ""
            width: 1
            height: 10
        }
        MonoText {
            objectName: "desktop-header-path"
            visible: root.pathLine !== ""
            width: parent.width
            colors: root.colors
            size: 12.5
            text: root.pathLine
            elide: Text.ElideRight
            Fit.elides: Fit.Path
            maximumLineCount: 1
        }
    }

    Item {
        id: actionBox
        objectName: "desktop-header-actions"
        visible: root.actions.length > 0
        x: root.width - 30 - width
        y: root.topPadding
        width: root.wrapped.width
        height: root.wrapped.lines > 0
                ? root.wrapped.lines * root.actionLineHeight + (root.wrapped.lines - 1) * 10 : 0
    }

    onActionsChanged: placeActions()
    onWrappedChanged: placeActions()
    onActionLineHeightChanged: placeActions()
    Component.onCompleted: placeActions()

    // Positions are set, not bound: a binding on an action's x that reads
    // the actions' widths would loop through the action itself.
    function placeActions() {
        for (let i = 0; i < actions.length; ++i) {
            const action = actions[i]
            const item = wrapped.items[i]
            action.parent = actionBox
            action.x = item ? item.x : 0
            action.y = item ? item.line * (actionLineHeight + 10) : 0
        }
    }
}
