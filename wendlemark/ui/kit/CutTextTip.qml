import QtQuick
import QtQuick.Controls

// The QML half of the tool tips of cut texts (cut_text_tips.h): shows and
// hides a text item's attached tool tip with its whole text.
QtObject {
    function show(item) {
        item.ToolTip.delay = 500
        item.ToolTip.text = item.text
        item.ToolTip.visible = true
    }

    function hide(item) {
        if (item.ToolTip.text === item.text)
            item.ToolTip.visible = false
    }
}
