import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The pushed page that reads a setup code shown by another device and
// closes with what it found; it applies nothing itself. It closes with
// { document, openFile: false } after an accepted code, with
// { document: undefined, openFile: true } when the user would rather open a
// setup file, or without a value (Cancel). `closed(result)` tells whoever
// pushed it; through the root's page stack the value comes back in the
// answer of PageStack.open:
//
//     Kit.awaitResult(function (settle) {
//         pages.open("qrc:/Wendlemark/Screens/setup/ScanSetupCodeScreen.qml", {},
//                    function (answer) { settle(answer.value) })
//     }).then(function (result) {
//         if (!result) return                      // cancelled
//         if (result.openFile) importSetupFile()
//         else Setup.applySetup(result.document, done)
//     })
//
// The page draws in the dark palette in both themes: the light palette's
// ink on its panel would be too faint around the camera's dark frame.
Rectangle {
    id: page

    property Palette colors: NativeColors.dark
    // The scanner to read; by default the device's camera, made with the
    // page and gone with it.
    property CodeScanner scanner: null
    // Pops the page; by default off the stack that shows it.
    property var popAction: function () {
        if (page.StackView.view && page.StackView.view.currentItem === page)
            page.StackView.view.pop()
    }

    // The message key of the latest verdict; "" until the first one.
    property string _status: ""
    property bool _handled: false
    property bool _closed: false

    readonly property bool cameraFailed: !!scanner && scanner.status === CodeScanner.Failed
    readonly property string statusText: _statusText(_status).toUpperCase()

    signal closed(var result)

    objectName: "scanSetupCodeScreen"
    color: colors.panel

    function _statusText(key) {
        switch (key) {
        case "notSetupCode":
            return L10n.notSetupCode
        case "setupCodeExpired":
            return L10n.setupCodeExpired
        case "codeUnreadable":
            return L10n.codeUnreadable
        case "codeFound":
            return L10n.codeFound
        default:
            return L10n.lookingForCode
        }
    }

    function _cameraProblem() {
        return scanner && scanner.error === CodeScanner.PermissionDenied
                ? L10n.cameraPermissionError : L10n.cameraUnavailableError
    }

    // One capture: the texts of its codes, in their order.
    function _onDetect(texts) {
        if (_handled)
            return
        const verdict = SetupScan.judge(texts, App.now())
        // The bridge answers with a map, whose keys the tools cannot see.
        if (verdict.kind === "ignore") // qmllint disable type
            return
        if (verdict.kind === "status") {
            _status = verdict.status
            return
        }
        _handled = true
        _status = "codeFound"
        close({ document: verdict.document, openFile: false })
    }

    // Closes once, with `result` (undefined: without a value).
    function close(result) {
        if (_closed)
            return
        _closed = true
        closed(result)
        // A callback property (a test or the stack gives it), which the
        // tools cannot type.
        popAction() // qmllint disable type
    }

    Component.onCompleted: {
        // Messages stand above the footer's actions.
        Messenger.keepClear(footer)
        if (!scanner)
            scanner = SetupScan.createCameraScanner(page)
    }

    Connections {
        target: page.scanner
        function onCaptured(texts) {
            page._onDetect(texts)
        }
    }

    Item {
        id: top
        width: parent.width
        height: Metrics.safeTop + 12
    }

    ScreenTitleText {
        id: title
        objectName: "scanTitle"
        colors: page.colors
        anchors.top: top.bottom
        x: 20
        width: parent.width - 40
        size: 28
        text: L10n.scanSetupCodeTitle
        wrapMode: Text.Wrap
    }

    ProseText {
        id: help
        objectName: "scanHelp"
        colors: page.colors
        anchors.top: title.bottom
        anchors.topMargin: 12
        x: 20
        width: parent.width - 40
        size: 13
        lineHeight: 13 * 1.55
        text: L10n.scanSetupCodeHelp
    }

    // The height left between the help and the status line.
    Item {
        id: middle
        anchors.top: help.bottom
        anchors.bottom: statusLine.top
        width: parent.width

        ScanViewfinder {
            id: finder
            objectName: "viewfinder"
            colors: page.colors
            anchors.centerIn: parent
            scanning: !page.cameraFailed

            Loader {
                id: cameraView
                objectName: "cameraView"
                anchors.fill: parent
                active: !!page.scanner && !page.cameraFailed
                source: Qt.resolvedUrl("ScanCameraView.qml")
                onLoaded: item.scanner = page.scanner
            }

            ProseText {
                objectName: "cameraProblem"
                colors: page.colors
                visible: page.cameraFailed
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                text: page.cameraFailed ? page._cameraProblem() : ""
            }
        }
    }

    EyebrowText {
        id: statusLine
        objectName: "scanStatus"
        colors: page.colors
        anchors.bottom: footer.top
        anchors.bottomMargin: 16
        x: 20
        width: parent.width - 40
        size: 11
        lineHeight: 11
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        // Without a camera nothing is looked for: the line stays empty
        // unless a verdict came before the camera failed.
        text: page.cameraFailed && page._status === "" ? "" : page.statusText
    }

    SheetFooter {
        id: footer
        colors: page.colors
        anchors.bottom: parent.bottom
        width: parent.width
        actions: [
            {
                label: L10n.cancelAction,
                style: SheetActionStyle.outlined,
                flex: 1,
                key: "scan-cancel",
                onPressed: function () { page.close(undefined) }
            },
            {
                label: L10n.openSetupFileAction,
                style: SheetActionStyle.text,
                flex: 1.4,
                key: "scan-open-file",
                onPressed: function () { page.close({ document: undefined, openFile: true }) }
            }
        ]
    }
}
