import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The pushed page that shows this device's setup as a QR setup code for
// another device to scan. The code is valid for 300 s: the page counts down
// and, once it has expired, shows a new one built from the current
// database, for as long as it stays open. A setup too large for a code, or
// one that cannot be exported, shows its message instead; the text action
// at the bottom exports a setup file in every case.
Rectangle {
    id: page

    property Palette colors: NativeColors.current
    // Pops the page; by default off the stack that shows it.
    property var backAction: function () {
        if (page.StackView.view)
            page.StackView.view.pop()
    }
    property var messenger: Messenger
    // A setup file export is under way.
    property bool exporting: false

    // The code, its countdown and its renewal; built with the page.
    readonly property SetupCodeController controller: Setup.codeController(page)
    // Cleared when the page goes: an export that ends later still shows its
    // message, but leaves the page alone.
    readonly property var _life: ({ shown: true })

    objectName: "setup-code-screen"
    color: colors.canvasBase
    Component.onDestruction: _life.shown = false
    // The export's message stands above the export action.
    Component.onCompleted: Messenger.keepClear(foot)

    // The tick runs only while the page can be seen.
    Binding {
        target: page.controller
        property: "active"
        value: page.visible && page.Window.window !== null && page.Window.window.visible
    }

    function exportFile() {
        if (exporting)
            return
        exporting = true
        // Taken before the wait: the page may be gone when the answer comes.
        const messenger = page.messenger
        const catalogue = L10n
        const life = _life
        Setup.exportSetup(function (result) {
            if (!result.ok)
                messenger.show(result.message)
            else if (result.value === true)
                messenger.show(catalogue.setupExportedMessage)
            if (life.shown)
                page.exporting = false
        })
    }

    Column {
        id: head
        width: parent.width
        Item { width: 1; height: page.Metrics.safeTop + 12 }
        ScreenHeader {
            width: parent.width
            colors: page.colors
            title: L10n.setupCodeTitle
            titleSize: 32
            subtitle: page.controller ? page.controller.summary : ""
            backAction: page.backAction
        }
    }

    // On whole pixels from the page's top down to the QR code: the header's
    // text lines are fractional, and a code drawn off the pixel grid blurs.
    Flickable {
        id: body
        objectName: "setup-code-body"
        y: Math.ceil(head.height)
        height: foot.y - y
        width: parent.width
        clip: true
        pixelAligned: true
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        // Shown while the page scrolls: what lies below the window's edge
        // is not left to be guessed.
        ScrollBar.vertical: ScrollBar {
            policy: body.contentHeight > body.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        // The code and its countdown, then the credentials note under a
        // hairline; in a window too short for the two under each other
        // (the smallest desktop window), the note stands beside the code,
        // behind a vertical hairline, so that it shows without scrolling.
        Item {
            id: content
            width: body.width
            height: beside ? topGap + Math.max(codeEnd, qrCode.margin + note.height) + 12
                            : note.y + note.height + 20
            readonly property string mode: page.controller ? page.controller.mode : "error"
            readonly property bool hasCode: mode === "code"
            // The gap above the code: less beside the note, where the page
            // is short.
            readonly property real topGap: beside ? 20 : 28
            // Where the code's countdown ends, below the top gap.
            readonly property real codeEnd: qrCode.height + 16 + countdown.height
            readonly property real stackedHeight: 28 + codeEnd + 28 + 1 + 16
                                                  + noteProbe.implicitHeight + 20
            readonly property real noteBesideWidth: Math.min(360, width - 40 - qrCode.width - 57)
            readonly property bool beside: hasCode && !page.Metrics.compact
                                           && body.height < stackedHeight
                                           && noteBesideWidth >= 200
            // The group of code, hairline and note, centred.
            readonly property real groupX: Math.round((width - qrCode.width - 57
                                                       - noteBesideWidth) / 2)
            // Below the code, or the message standing in for it.
            readonly property real messageEnd: hasCode ? 28 + codeEnd
                                             : 28 + (mode === "tooLarge" ? tooLarge.height
                                                                         : failed.height)

            QrCode {
                id: qrCode
                objectName: "setup-code-qr"
                visible: content.hasCode
                // On whole pixels, so the modules stay sharp.
                x: content.beside ? content.groupX : Math.round((parent.width - width) / 2)
                y: content.topGap
                // Larger where the code needs it for modules a phone
                // reads off a monitor.
                width: Math.max(232, fittingSide)
                height: width
                text: page.controller ? page.controller.code : ""
                // Dark modules on a light square in either theme: readers
                // look for dark on light, and many read nothing else.
                // Of the page's ink and background, the lighter is the
                // square (the background in the light theme, the ink in
                // the dark one) and the darker the modules.
                readonly property bool inkIsLight:
                    page.colors.ink.hslLightness > page.colors.canvasBase.hslLightness
                background: inkIsLight ? page.colors.ink : page.colors.canvasBase
                foreground: inkIsLight ? page.colors.canvasBase : page.colors.ink
                margin: 14
                Accessible.role: Accessible.Graphic
                Accessible.name: L10n.setupCodeTitle
            }
            EyebrowText {
                id: countdown
                objectName: "setup-code-countdown"
                visible: content.hasCode
                x: content.beside ? qrCode.x : 0
                y: qrCode.y + qrCode.height + 16
                width: content.beside ? qrCode.width : parent.width
                horizontalAlignment: Text.AlignHCenter
                colors: page.colors
                size: 11
                text: L10n.expiresIn(page.controller ? page.controller.countdown : "")
            }
            ProseText {
                id: tooLarge
                objectName: "setup-too-large"
                visible: content.mode === "tooLarge"
                x: 20
                y: 28
                width: parent.width - 40
                colors: page.colors
                text: L10n.setupTooLarge
            }
            ProseText {
                id: failed
                objectName: "setup-code-error"
                visible: content.mode === "error"
                x: 20
                y: 28
                width: parent.width - 40
                colors: page.colors
                color: page.colors.danger
                text: page.controller ? page.controller.errorText : ""
            }
            Rectangle {
                id: divider
                x: content.beside ? qrCode.x + qrCode.width + 32 : 0
                // Beside, along the code's modules (inside its margin).
                y: content.beside ? qrCode.y + qrCode.margin : content.messageEnd + 28
                width: content.beside ? 1 : parent.width
                height: content.beside ? qrCode.height - 2 * qrCode.margin : 1
                color: page.colors.hairline
                Accessible.ignored: true
            }
            FootNote {
                id: note
                objectName: "setup-code-note"
                x: content.beside ? divider.x + 25 : 20
                y: content.beside ? divider.y : divider.y + 1 + 16
                width: content.beside ? content.noteBesideWidth : parent.width - 40
                colors: page.colors
                size: 12.5
                text: L10n.setupCodeCredentialsNote
            }
            // The note's height under the code, whichever way it stands.
            FootNote {
                id: noteProbe
                visible: false
                width: parent.width - 40
                colors: page.colors
                size: 12.5
                text: note.text
            }
        }
    }

    Column {
        id: foot
        anchors.bottom: parent.bottom
        width: parent.width
        Hairline { colors: page.colors }
        TextAction {
            controlKey: "setup-code-export"
            x: 16
            width: Math.min(implicitWidth, parent.width - 32)
            height: 48
            colors: page.colors
            label: page.exporting ? L10n.openingAction : L10n.exportSetupFileInstead
            tapAction: page.exporting ? null : function () { page.exportFile() }
        }
        Item { width: 1; height: page.Metrics.bottomInset }
    }
}
