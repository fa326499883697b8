pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The settings section below a window of 640: one scrolling list (the
// home frame's scroll controller drives it) of rows that open pages for
// the device name, theme and language, the switches, the support actions
// and the setup transfer (code, export, import).
Flickable {
    id: page
    objectName: "settings-compact"

    required property SettingsView view
    readonly property Palette colors: view.colors
    readonly property Flickable list: page
    readonly property appSettings settings: view.settings

    contentWidth: width
    contentHeight: content.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    // The home screen's controller scrolls this list back to its top.
    Binding {
        target: page.view.scrollController
        when: page.view.scrollController !== null
        property: "list"
        value: page
    }

    Column {
        id: content
        width: page.width

        Item {
            width: 1
            height: (Metrics.safeTop, Metrics.compactTopInset())
        }
        ScreenHeader {
            colors: page.colors
            title: L10n.settingsTitle
            titleSize: 32
            subtitle: L10n.syncSettingsSubtitle
        }
        Item { width: 1; height: 20 }

        Eyebrow {
            colors: page.colors
            text: L10n.thisDeviceSection
        }
        SettingRow {
            controlKey: "device-name"
            colors: page.colors
            height: 56
            label: L10n.deviceNameTitle
            value: page.settings.deviceName || ""
            mono: true
            tapAction: function () { page.view.renameDevice() }
        }
        SettingRow {
            controlKey: "theme-mode"
            colors: page.colors
            height: 56
            label: L10n.themeLabel
            value: page.view.themeModeLabel(page.settings.themeMode)
            tapAction: function () { page.view.pickTheme() }
        }
        SettingRow {
            controlKey: "app-locale"
            colors: page.colors
            height: 56
            label: L10n.languageLabel
            value: page.view.localeLabel(page.settings.locale)
            tapAction: function () { page.view.pickLocale() }
        }

        Eyebrow {
            colors: page.colors
            text: L10n.behaviourSection
        }
        Repeater {
            model: page.view.switchEntries
            SwitchRow {
                required property var modelData
                objectName: "switch-" + modelData.field
                colors: page.colors
                topLine: true
                label: modelData.label
                help: modelData.help
                value: page.settings[modelData.field] === true
                changeAction: function (on) { page.view.save(modelData.field, on) }
            }
        }

        Eyebrow {
            colors: page.colors
            text: L10n.supportSection
        }
        Repeater {
            model: [
                { key: "check-updates", label: L10n.checkForUpdatesAction, run: page.view.checkForUpdates },
                { key: "copy-diagnostics", label: L10n.copyDiagnosticsAction, run: page.view.copyDiagnostics },
                { key: "contact-support", label: L10n.contactSupportAction, run: page.view.contactSupport },
                { key: "licenses", label: L10n.thirdPartyLicensesAction, run: page.view.showLicenses },
            ]
            SettingRow {
                required property var modelData
                controlKey: modelData.key
                colors: page.colors
                height: 46
                asAction: true
                label: modelData.label
                tapAction: function () { modelData.run() }
            }
        }

        Eyebrow {
            colors: page.colors
            text: L10n.copySetupSection
        }
        SettingRow {
            controlKey: "setup-code"
            colors: page.colors
            height: 46
            asAction: true
            label: L10n.setupCodeTitle
            value: L10n.scanFromAnotherDevice
            tapAction: function () { page.view.showSetupCode() }
        }
        SettingRow {
            controlKey: "export-setup"
            colors: page.colors
            height: 46
            asAction: true
            label: L10n.exportSetupAction
            tapAction: page.view.busy ? null : function () { page.view.exportSetup() }
        }
        SettingRow {
            controlKey: "import-setup"
            colors: page.colors
            height: 46
            asAction: true
            label: L10n.importSetupAction
            tapAction: page.view.busy ? null : function () { page.view.importSetup() }
        }
        Hairline {
            colors: page.colors
            width: page.width
        }
        BuildLine {
            colors: page.colors
            width: page.width
            leftPadding: 20
            rightPadding: 20
            topPadding: 14
            bottomPadding: 14
        }
        Item {
            width: 1
            height: Metrics.bottomInset + 24
        }
    }
}
