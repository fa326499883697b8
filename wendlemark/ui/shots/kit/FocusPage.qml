import QtQuick
import Wendlemark.Kit

// The kit's controls with the keyboard on one of them (`focused`, an
// objectName below): the focus ring as Tab shows it.
Rectangle {
    id: page

    required property string focused
    readonly property Palette colors: NativeColors.current

    color: colors.canvasBase

    Column {
        x: 30
        y: 30
        width: Math.min(page.width - 60, 420)
        spacing: 16
        BlockButton {
            objectName: "outlined"
            label: "Test connection"
            tapAction: function () {}
        }
        BlockButton {
            objectName: "filled"
            label: "Get started"
            fill: page.colors.accent
            tapAction: function () {}
        }
        SegmentedGrid {
            objectName: "segments"
            items: [{ value: "push", label: "Push" }, { value: "pull", label: "Pull" },
                    { value: "two", label: "Two-way" }]
            selected: "two"
            changeAction: function () {}
        }
        SwitchRow {
            objectName: "switch-row"
            label: "Advanced conditions"
            help: "Size and date limits"
            topLine: true
            horizontalPadding: 12
            changeAction: function () {}
        }
        Row {
            spacing: 12
            NativeSwitch {
                objectName: "switch"
                value: true
                label: "Launch at login"
                changeAction: function () {}
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Launch at login"
                color: page.colors.ink
            }
        }
        HairlineRow {
            objectName: "row"
            padding: 12
            semanticLabel: "WebDAV"
            tapAction: function () {}
            Text { text: "WebDAV — a folder on a web server"; color: page.colors.ink }
        }
        Row {
            spacing: 16
            HeaderAction {
                objectName: "header-action"
                iconName: "add"
                label: "Add rule"
                tapAction: function () {}
            }
            TextAction {
                objectName: "text-action"
                label: "Choose"
                tapAction: function () {}
            }
        }
    }

    // Once shown: a frame later the window has the item's focus to give.
    Timer {
        interval: 50
        running: true
        onTriggered: {
            const target = page.find(page, page.focused)
            if (!target)
                return
            const segment = target.objectName === "segments" ? page.find(target, "segment-1") : null
            ;(segment || target).forceActiveFocus(Qt.TabFocusReason)
        }
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
}
