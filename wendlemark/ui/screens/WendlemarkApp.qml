import QtQuick
import QtQuick.Templates
import Wendlemark.Kit
import Wendlemark.State

// The application root once start-up has finished: the theme of the
// settings, the first screen (onboarding until it is completed, then home)
// in the page stack, and the update notice around it.
Page {
    id: app
    objectName: "wendlemarkApp"

    // The root's model (RootModel).
    required property RootModel model

    readonly property alias pageStack: stack

    background: Rectangle {
        color: Theme.blended.canvasBase
    }
    palette.window: Theme.blended.canvasBase
    palette.windowText: Theme.blended.ink
    palette.base: Theme.blended.fieldFill
    palette.alternateBase: Theme.blended.canvasAlt
    palette.text: Theme.blended.ink
    palette.button: Theme.blended.sheetSurface
    palette.buttonText: Theme.blended.ink
    palette.highlight: Theme.blended.accent
    palette.highlightedText: Theme.blended.onAccent
    palette.mid: Theme.blended.hairline
    palette.dark: Theme.blended.inkFaint

    Binding {
        target: app.Window.window
        when: app.Window.window !== null
        property: "color"
        value: Theme.blended.canvasBase
    }

    Connections {
        target: app.model
        function onThemeModeChanged() {
            Theme.mode = app.model.themeMode
        }
        function onScreenChanged() {
            app.showFirstScreen()
        }
    }

    // Pages pushed above the first screen: each one's removal (its back
    // control, or a new first screen) answers whoever pushed it.
    Connections {
        target: app.model.pages
        function onPushRequested(id, page, properties) {
            stack.rememberFocus()
            const item = stack.push(page, properties)
            if (!item) {
                app.model.pages.removed(id)
                return
            }
            item.StackView.removed.connect(function () {
                app.model.pages.removed(id)
            })
            // A page that closes with a value (the scanner's result).
            if (item.closed !== undefined) {
                item.closed.connect(function (result) {
                    app.model.pages.setResult(id, result)
                })
            }
        }
        function onPopRequested() {
            if (stack.depth > 1)
                stack.pop()
        }
    }

    Component.onCompleted: {
        // The first value is taken at once; later changes animate.
        Theme.applyModeNow(model.themeMode)
        // Sheets and snack bars open on this window, snack bars above sheets.
        Sheets.host = app
        Messenger.host = snackBars
        showFirstScreen()
    }

    // The screens, pages and sheets are made from their files when first
    // shown: the window's first frame compiles only what it shows.
    function showFirstScreen() {
        if (model.screen === "home") {
            stack.replace(null, Qt.resolvedUrl("home/HomeScreen.qml"), {
                initialSection: model.initialSection,
                openAddAccount: model.openAddAccount
            }, StackView.Immediate)
            return
        }
        // Get started completes onboarding and then says done: home opens
        // on its accounts section, adding an account. An import or a
        // scanned setup completes onboarding alone: home on its pairings.
        const onboarding = stack.replace(null, Qt.resolvedUrl("onboarding/OnboardingScreen.qml"), {
            // The scanner, pushed on the page stack, closes with its result.
            scanAction: function (properties) {
                return Kit.awaitResult(function (settle) {
                    app.model.pages.open("qrc:/Wendlemark/Screens/setup/ScanSetupCodeScreen.qml",
                                         properties || {}, function (answer) { settle(answer.value) })
                })
            }
        }, StackView.Immediate)
        if (onboarding)
            onboarding.done.connect(function () { app.model.onboardingDone() })
    }

    UpdateNotice {
        anchors.fill: parent
        model: app.model

        StackView {
            id: stack
            objectName: "pageStack"
            anchors.fill: parent
            focus: true

            // Escape leaves a pushed page as its back control does (a sheet
            // over the page takes Escape first). The page's own way back
            // runs when it has one: backAction, else pop().
            Keys.onEscapePressed: function (event) {
                const page = stack.currentItem
                if (stack.depth < 2 || !page || stack.busy) {
                    event.accepted = false
                    return
                }
                if (typeof page.backAction === "function")
                    page.backAction()
                else if (typeof page.pop === "function")
                    page.pop()
                else
                    stack.pop()
            }

            // Where the focus stood under each pushed page, by the depth it
            // stood at: a page that goes gives it back there once the page
            // below has slid in, shown as the keyboard's when the keyboard
            // had it (as a sheet gives it back to its opener), so a keyboard
            // user goes on from the row or button that opened the page.
            property var focusBelow: ({})
            property var focusToGiveBack: null
            property int lastDepth: 0

            function rememberFocus() {
                // A control reached by Tab shows visualFocus; an item that
                // takes the keyboard itself says keyboardFocus.
                const item = app.Window.activeFocusItem
                focusBelow[depth] = {
                    item: item,
                    keyboard: !!item && (item.visualFocus === true // qmllint disable type
                                         || item.keyboardFocus === true) // qmllint disable type
                }
            }

            function giveFocusBack() {
                const back = focusToGiveBack
                focusToGiveBack = null
                if (!back)
                    return
                if (back.item && back.item.visible)
                    back.item.forceActiveFocus(back.keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
                else if (currentItem)
                    currentItem.forceActiveFocus()
            }

            onDepthChanged: {
                if (depth < lastDepth) {
                    focusToGiveBack = focusBelow[depth] || null
                    for (const key of Object.keys(focusBelow)) {
                        if (Number(key) >= depth)
                            delete focusBelow[key]
                    }
                    if (!busy)
                        Qt.callLater(giveFocusBack)
                }
                lastDepth = depth
            }
            onBusyChanged: if (!busy) giveFocusBack()

            // A page slides in from the side it is pushed on and out to the
            // other, as the standard controls' stack does; the root needs
            // only the template, so the first frame loads no style.
            readonly property real side: mirrored ? -1 : 1
            pushEnter: Transition {
                XAnimator { from: stack.side * stack.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
            }
            pushExit: Transition {
                XAnimator { from: 0; to: stack.side * -stack.width; duration: 400; easing.type: Easing.OutCubic }
            }
            popEnter: Transition {
                XAnimator { from: stack.side * -stack.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
            }
            popExit: Transition {
                XAnimator { from: 0; to: stack.side * stack.width; duration: 400; easing.type: Easing.OutCubic }
            }
            replaceEnter: Transition {
                XAnimator { from: stack.side * stack.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
            }
            replaceExit: Transition {
                XAnimator { from: 0; to: stack.side * -stack.width; duration: 400; easing.type: Easing.OutCubic }
            }
        }
    }

    SnackBars {
        id: snackBars
    }

    // The plan sheets the home sync actions ask for.
    HomePlanDialogs {}

    // A pairing's detail page, which the home sync actions open: edited
    // through the pairing form, its rules through the filter manager. The
    // action completes once the page is gone again.
    Connections {
        target: HomeActions
        function onDetailRequested(ticket, pairing, context) {
            stack.rememberFocus()
            const page = stack.push(Qt.resolvedUrl("detail/PairingDetailScreen.qml"), {
                pairing: pairing,
                editAction: function (record) {
                    Forms.showPairingForm(page, record)
                },
                filtersAction: function (pairingId) {
                    stack.rememberFocus()
                    stack.push(Qt.resolvedUrl("filters/FilterManagerScreen.qml"), { pairingId: pairingId })
                }
            })
            if (!page) {
                HomeActions.answer(ticket, undefined)
                return
            }
            page.popAction = function () {
                if (stack.currentItem === page)
                    stack.pop()
            }
            page.StackView.removed.connect(function () {
                HomeActions.answer(ticket, undefined)
            })
        }
    }
}
