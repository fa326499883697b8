import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// A compact page that edits one line of text. finished(text) with the
// field's text trimmed at both ends; the back chevron closes the page
// without a result.
FocusScope {
    id: page
    objectName: "setting-text-page"

    property Palette colors: NativeColors.current
    property string title
    property string initialText
    property string help
    // Set by whoever pushed the page: closes it.
    property var popAction: null

    signal finished(var text)

    function submit() {
        finished(field.text.trim())
    }

    Rectangle {
        anchors.fill: parent
        color: page.colors.canvasBase
    }

    Column {
        width: page.width

        Item {
            width: 1
            height: (Metrics.safeTop, Metrics.compactTopInset(70))
        }
        ScreenHeader {
            colors: page.colors
            title: page.title
            titleSize: 32
            backAction: function () {
                if (page.popAction)
                    page.popAction()
            }
        }
        Item { width: 1; height: 24 }
        KitTextField {
            id: field
            controlKey: "setting-text"
            x: 20
            width: page.width - 40
            colors: page.colors
            font.family: Theme.monoFont
            text: page.initialText
            focus: true
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeyDone
            Accessible.name: page.title
            onAccepted: page.submit()
        }
        Item { width: 1; height: 8 }
        ProseText {
            x: 20
            width: page.width - 40
            colors: page.colors
            text: page.help
        }
    }

    Column {
        y: page.height - height
        width: page.width
        Hairline {
            colors: page.colors
            width: page.width
        }
        Item { width: 1; height: 12 }
        BlockButton {
            controlKey: "setting-save"
            x: 20
            width: page.width - 40
            implicitHeight: 48
            colors: page.colors
            fill: page.colors.accent
            textColor: page.colors.onAccent
            label: L10n.saveAction
            tapAction: function () { page.submit() }
        }
        Item { width: 1; height: Math.max(12, Metrics.bottomInset) }
    }

    StackView.onActivated: {
        field.focus = true
        field.forceActiveFocus()
    }
}
