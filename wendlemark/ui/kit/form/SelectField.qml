pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// A drop-down field. `items` are {value, text}; the field shows the text
// of the item whose value equals `value`, or the hint while none does.
// Only a pick by the user calls changeAction(value): a new `value` from
// the screen changes the shown item without calling it.
ComboBox {
    id: control

    property Palette colors: NativeColors.current
    property var value: null
    property var items: []
    property var changeAction: null
    property string controlKey
    property string hint

    objectName: controlKey
    model: items
    textRole: "text"
    valueRole: "value"
    // Also when the model arrives after the value.
    currentIndex: count > 0 ? indexOfValue(value) : -1
    displayText: currentIndex < 0 ? hint : currentText
    implicitHeight: 40
    leftPadding: 11
    rightPadding: 11 + 15 + 6
    font.pointSize: KitLayout.points(13)
    Accessible.name: displayText

    onActivated: function (index) {
        const picked = valueAt(index)
        // The screen decides: the shown item follows `value` again.
        currentIndex = Qt.binding(function () {
            return control.count > 0 ? control.indexOfValue(control.value) : -1
        })
        if (changeAction)
            changeAction(picked)
    }

    contentItem: Text {
        objectName: "select-field-text"
        text: control.displayText
        font.pointSize: KitLayout.points(13)
        color: control.currentIndex < 0 ? control.colors.inkMuted : control.colors.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    indicator: Icon {
        x: control.width - 11 - width
        anchors.verticalCenter: parent.verticalCenter
        name: "expand_more"
        size: 15
        color: control.colors.inkMuted
    }
    background: Rectangle {
        color: control.colors.fieldFill
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? control.colors.accent : control.colors.inkFaint
    }
    delegate: ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        width: control.width
        height: 36
        text: modelData.text
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: entry.text
            font.pointSize: KitLayout.points(13)
            color: control.colors.ink
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: entry.highlighted ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
                                     : "transparent"
        }
    }
    popup: Popup {
        y: control.height
        width: control.width
        padding: 0
        // Whole entries, eight at most: a longer list scrolls, and says so
        // with its bar, rather than cutting an entry across.
        implicitHeight: Math.min(contentItem.implicitHeight, 8 * 36)
        contentItem: ListView {
            objectName: "select-list"
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                objectName: "select-scroll-bar"
                // The part of the list shown: less than all of it scrolls.
                policy: size < 0.999 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
        }
        background: Rectangle {
            color: control.colors.sheetSurface
            border.width: 1
            border.color: control.colors.hairline
        }
    }
}
