import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The first screen of a device where onboarding is not completed: a
// welcome and three ways forward. Get started completes onboarding and
// signals done (the root then opens home on its accounts section and starts
// adding an account); opening a setup file or applying a scanned setup code
// completes onboarding through the setup service, and the root moves to
// home on its pairings section without hearing from this screen.
Rectangle {
    id: onboarding
    objectName: "onboardingScreen"

    property Palette colors: NativeColors.current
    // An import or a scanned setup is being applied: every action waits.
    property bool busy: false
    // The last failure's message; "" while there is none.
    property string error: ""
    // The setup actions.
    property Setup actions: Setup
    // Opens the setup-code scanner (with the page's `properties`); a
    // Promise of its result: undefined (cancelled), or {document, openFile}.
    // The root pushes the scanner page.
    property var scanAction: function (properties) {
        return Promise.resolve(undefined)
    }
    // The scanner page's properties (tests give it a scanner of theirs).
    property var scannerProperties: ({})

    // The user left with get started.
    signal done

    color: colors.canvasBase

    function getStarted() {
        if (busy)
            return
        const result = actions.getStarted()
        // The bridge answers with a map, whose keys the tools cannot see.
        if (result.ok) { // qmllint disable type
            done()
            return
        }
        // The settings could not be stored: onboarding stays.
        error = result.message
    }

    function importSetup() {
        if (busy)
            return
        busy = true
        error = ""
        // Heard only while this screen is shown: a successful import
        // replaces it.
        actions.importSetup(_finish, onboarding)
    }

    function scan() {
        if (busy)
            return
        // The busy flag stays clear while the scanner is open.
        // A callback property (the root gives it), which the tools cannot type.
        scanAction(scannerProperties).then(function (result) { // qmllint disable type
            _scanned(result)
        }, function () {
            // The scanner could not be shown: as cancelled.
        })
    }

    // The scanner's result, once it closed.
    function _scanned(result) {
        if (!result || !_shown())
            return
        if (result.openFile) {
            importSetup()
            return
        }
        if (!result.document || busy)
            return
        busy = true
        error = ""
        actions.applySetup(result.document, _finish, onboarding)
    }

    // An import's or an application's outcome, while the screen is shown.
    function _finish(result) {
        if (!result.ok && !result.cancelled)
            error = result.message
        busy = false
    }

    function _shown() {
        return visible && Window.window !== null
    }

    Item {
        id: column
        objectName: "onboarding-column"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(460, parent.width - 48)
        anchors.top: parent.top
        anchors.topMargin: Metrics.safeTop
        anchors.bottom: parent.bottom

        Flickable {
            id: upper
            objectName: "onboarding-upper"
            anchors.top: parent.top
            anchors.bottom: lower.top
            width: parent.width
            clip: true
            contentWidth: width
            contentHeight: welcome.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: upper.contentHeight > upper.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            Column {
                id: welcome
                width: upper.width
                topPadding: 64

                Image {
                    objectName: "onboarding-logo"
                    width: 38
                    height: 38
                    sourceSize.width: 76
                    sourceSize.height: 76
                    cache: false
                    smooth: true
                    source: "image://tinted/logo.png/" + onboarding.colors.accent.toString().slice(1)
                    Accessible.ignored: true
                }
                Item { width: 1; height: 28 }
                Text {
                    objectName: "onboarding-title"
                    width: parent.width
                    text: L10n.welcomeTitle
                    wrapMode: Text.Wrap
                    font.family: Theme.headingFont
                    font.pointSize: KitLayout.points(34)
                    font.weight: Font.Bold
                    font.letterSpacing: -1.19
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 34 * 1.06
                    color: onboarding.colors.ink
                    Accessible.role: Accessible.Heading
                }
                Item { width: 1; height: 14 }
                ProseText {
                    objectName: "onboarding-body"
                    width: parent.width
                    colors: onboarding.colors
                    size: 14
                    text: L10n.welcomeBody
                }
            }
        }

        Column {
            id: lower
            objectName: "onboarding-lower"
            anchors.bottom: parent.bottom
            width: parent.width
            bottomPadding: 24 + Metrics.bottomInset

            BlockButton {
                colors: onboarding.colors
                controlKey: "onboarding-get-started"
                label: L10n.getStartedAction
                implicitHeight: 52
                fill: onboarding.colors.accent
                tapAction: onboarding.busy ? null : function () { onboarding.getStarted() }
            }
            Item { width: 1; height: 10 }
            BlockButton {
                colors: onboarding.colors
                controlKey: "onboarding-scan-code"
                label: L10n.scanSetupCodeAction
                implicitHeight: 52
                tapAction: onboarding.busy ? null : function () { onboarding.scan() }
            }
            Item { width: 1; height: 10 }
            BlockButton {
                colors: onboarding.colors
                controlKey: "onboarding-open-setup"
                label: onboarding.busy ? L10n.openingSetupAction : L10n.openExistingSetupAction
                implicitHeight: 52
                tapAction: onboarding.busy ? null : function () { onboarding.importSetup() }
            }
            Item { width: 1; height: 16 }
            ProseText {
                objectName: "onboarding-description"
                width: parent.width
                colors: onboarding.colors
                size: 12
                text: L10n.setupTransferDescription
            }
            Item { width: 1; height: 8; visible: onboarding.error !== "" }
            Text {
                objectName: "onboarding-error"
                width: parent.width
                visible: onboarding.error !== ""
                text: onboarding.error
                wrapMode: Text.Wrap
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(12)
                color: onboarding.colors.danger
            }
        }
    }
}
