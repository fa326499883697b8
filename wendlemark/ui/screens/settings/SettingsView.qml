import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The settings section of the home screen: every change is saved at once
// (no apply step), the support actions, and moving the whole setup to
// another device. A desktop layout from a window of 640 up, else a compact
// one that edits the device name, the theme and the language on pages of
// their own. The view keeps nothing stored: the controls show the settings
// cell, so a refused save leaves them (and snaps them back) as stored.
Item {
    id: root
    objectName: "settingsView"

    property Palette colors: NativeColors.current
    readonly property bool compact: Metrics.compact

    // The stored settings.
    readonly property appSettings settings: Settings.value
    // The snack bars (taken before the first wait: export and import
    // messages outlive the view).
    property var messenger: Messenger
    // confirm(title, body, confirmLabel) → Promise of a flag.
    property var confirm: function (title, body, confirmLabel) {
        return Kit.confirmDelete(title, body, confirmLabel, { context: root })
    }
    // pushPage(component, properties) → Promise of the page's result
    // (undefined when it went without one), on the enclosing page stack.
    property var pushPage: defaultPushPage
    // The compact list attaches to it (the home screen's, for a re-tap of
    // the tab); the desktop layout keeps a position of its own.
    property QtObject scrollController: null

    // The desktop device-name field's text: taken once from the stored name.
    property string deviceNameText: ""
    readonly property alias actions: settingsActions
    // From the start of an export or import until it has ended.
    property bool busy: false

    readonly property var themeEntries: (L10n.revision, NameTables.themeEntries(L10n))
    readonly property var localeEntries: (L10n.revision, NameTables.localeEntries(L10n))
    readonly property var switchEntries: [
        { field: "launchAtLogin", label: L10n.launchAtLoginLabel, help: L10n.launchAtLoginHelp },
        { field: "notificationsEnabled", label: L10n.notificationsLabel, help: L10n.notificationsHelp },
        { field: "closeToTray", label: L10n.closeToTrayLabel, help: L10n.closeToTrayHelp },
    ]

    // How much of the section's bottom the snack bar shown now covers, with
    // a gap of 8 above it; 0 while none shows over it.
    readonly property real snackRoom: {
        const area = Messenger.snackArea
        const window = Window.window
        if (area.height <= 0 || window === null || Messenger.snackWindow !== window)
            return 0
        const top = mapToItem(null, 0, 0)
        const bottom = top.y + height
        if (area.x >= top.x + width || area.x + area.width <= top.x || area.y >= bottom)
            return 0
        return Math.min(height, bottom - area.y + 8)
    }

    function labelOf(entries, value) {
        for (const entry of entries) {
            if (entry.value === value)
                return entry.label
        }
        return ""
    }
    function themeModeLabel(mode) { return labelOf(themeEntries, mode) }
    function localeLabel(locale) { return labelOf(localeEntries, locale) }

    SettingsActions {
        id: settingsActions
        view: root
    }

    Rectangle {
        anchors.fill: parent
        color: root.colors.canvasBase
    }

    Component.onCompleted: deviceNameText = settings.deviceName || ""

    // --- Saving ---------------------------------------------------------

    // The current settings with one field changed; a refusal shows its
    // snack bar and the controls keep showing the stored value.
    function save(field, value) {
        const result = settingsActions.save(field, value)
        // The bridge answers with a map, whose keys the tools cannot see.
        if (!result.ok && result.message !== "") // qmllint disable type
            messenger.show(result.message)
        return result.ok
    }

    // Blank: nothing saved, nothing shown; the field keeps what was typed.
    function saveDeviceName() {
        const name = deviceNameText.trim()
        if (name === "")
            return false
        return save("deviceName", name)
    }

    // pushPage is a callback property (a test replaces it), which the
    // tools cannot type.
    function renameDevice() {
        return Promise.resolve(pushPage(textPage, { // qmllint disable type
            title: L10n.deviceNameTitle,
            initialText: settings.deviceName || "",
            help: L10n.deviceNameHelp,
            colors: root.colors,
        })).then(function (text) {
            if (typeof text === "string" && text !== "")
                root.save("deviceName", text)
        })
    }

    function pickTheme() {
        return Promise.resolve(pushPage(themePage, { // qmllint disable type
            current: settings.themeMode, entries: root.themeEntries, colors: root.colors,
        })).then(function (mode) {
            if (mode !== undefined)
                root.save("themeMode", mode)
        })
    }

    function pickLocale() {
        return Promise.resolve(pushPage(localePage, { // qmllint disable type
            current: settings.locale, entries: root.localeEntries, colors: root.colors,
        })).then(function (locale) {
            if (locale !== undefined)
                root.save("locale", locale)
        })
    }

    // --- Support ----------------------------------------------------------

    function checkForUpdates() {
        const messenger = root.messenger
        settingsActions.checkForUpdates(function (result) {
            if (result.message !== "")
                messenger.show(result.message)
        })
    }

    function copyDiagnostics() {
        const messenger = root.messenger
        settingsActions.copyDiagnostics(function (result) {
            if (result.message !== "")
                messenger.show(result.message)
        })
    }

    function contactSupport() {
        settingsActions.contactSupport()
    }

    // pushPage is a callback property (a test replaces it), which the
    // tools cannot type.
    function showLicenses() {
        return pushPage(licensesPage, { colors: root.colors }) // qmllint disable type
    }

    function showSetupCode() {
        return pushPage(setupCodePage, { colors: root.colors }) // qmllint disable type
    }

    // --- Setup transfer ---------------------------------------------------

    // Cleared when the view goes: an export or import that ends later still
    // shows its message, but leaves the view alone.
    readonly property var _life: ({ shown: true })
    Component.onDestruction: _life.shown = false

    // Export or import through the setup bridge; its message outlives the
    // view, the busy flag is the view's.
    function transferSetup(isImport) {
        busy = true
        // Taken before the wait: the view may be gone when the answer comes.
        const messenger = root.messenger
        const catalogue = L10n
        const life = _life
        const done = function (result) {
            if (!result.ok) {
                console.warn((isImport ? "The setup import failed: " : "The setup export failed: ")
                             + result.error)
                if (result.message !== "")
                    messenger.show(result.message)
            } else if (result.value === true) {
                messenger.show(isImport ? catalogue.setupImportedMessage
                                        : catalogue.setupExportedMessage)
            }
            if (life.shown)
                root.busy = false
        }
        if (isImport)
            Setup.importSetup(done)
        else
            Setup.exportSetup(done)
    }

    function exportSetup() {
        if (busy)
            return
        transferSetup(false)
    }

    // Asks first when anything is stored; a refusal (or a dismissed
    // question) opens no dialog and leaves the controls enabled.
    function importSetup() {
        if (busy)
            return Promise.resolve(false)
        const run = function () {
            transferSetup(true)
            return true
        }
        if (!Setup.importReplacesSomething())
            return Promise.resolve(run())
        return Promise.resolve(root.confirm(L10n.replaceSetupTitle, L10n.replaceSetupBody,
                                            L10n.replaceSetupAction)).then(function (yes) {
            // The view may be gone (or busy) by the time the answer comes.
            if (yes !== true || !root || !root.visible || root.busy)
                return false
            return run()
        })
    }

    // --- Pages ----------------------------------------------------------

    function enclosingStack() {
        for (let item = root; item; item = item.parent) {
            if (item.StackView.view)
                return item.StackView.view
        }
        return null
    }

    function defaultPushPage(component, properties) {
        const stack = enclosingStack()
        if (!stack) {
            console.warn("SettingsView: no page stack to push on")
            return Promise.resolve(undefined)
        }
        return Kit.awaitResult(function (settle) {
            const page = stack.push(component, properties)
            if (!page) {
                settle(undefined)
                return
            }
            let result
            const close = function () {
                if (stack.currentItem === page)
                    stack.pop()
            }
            if (page.finished !== undefined) {
                page.finished.connect(function (value) {
                    result = value
                    close()
                })
            }
            if (page.popAction !== undefined)
                page.popAction = close
            page.StackView.removed.connect(function () { settle(result) })
        })
    }

    Component {
        id: textPage
        SettingTextPage {}
    }
    Component {
        id: themePage
        SettingChoicePage {
            title: L10n.themeLabel
            keyPrefix: "theme-"
            footNote: L10n.systemThemeHelp
        }
    }
    Component {
        id: localePage
        SettingChoicePage {
            title: L10n.languageLabel
            keyPrefix: "locale-"
            footNote: L10n.languageSystemDescription
        }
    }
    Component {
        id: licensesPage
        LicensesPage {}
    }
    Component {
        id: setupCodePage
        SetupCodeScreen {}
    }

    // --- Layouts ----------------------------------------------------------

    // Each layout is built from its file with this view as its owner, so
    // that what it reads of the view is typed; the compact one attaches
    // its list to the scroll controller.
    //
    // While a snack bar stands over the bottom of the section (the answer
    // of "Check for updates" over the support buttons), the layout ends
    // above it, so that the bar covers none of its controls, and what stood
    // at its bottom moves up with its end; back down when the bar goes.
    Loader {
        id: layoutLoader
        width: parent.width
        height: Math.max(0, parent.height - root.snackRoom)
        property real _shownHeight: height
        onHeightChanged: {
            const list = item as Flickable
            if (list) {
                const end = Math.max(0, list.contentHeight - height)
                list.contentY = Math.max(0, Math.min(end, list.contentY + _shownHeight - height))
            }
            _shownHeight = height
        }
        readonly property url layoutFile: Qt.resolvedUrl(root.compact ? "SettingsCompact.qml"
                                                                      : "SettingsDesktop.qml")
        onLayoutFileChanged: setSource(layoutFile, { view: root })
        Component.onCompleted: setSource(layoutFile, { view: root })
    }
}
