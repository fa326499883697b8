pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The settings section from a window of 640 up: the header, then a column
// of at most 760 (30 left, right and below) of labelled rows.
Flickable {
    id: page
    objectName: "settings-desktop"

    required property SettingsView view
    readonly property Palette colors: view.colors
    readonly property Flickable list: page
    readonly property appSettings settings: view.settings

    contentWidth: width
    contentHeight: content.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    KeepFocusInView {
        flickable: page
    }

    Column {
        id: content
        width: page.width

        DesktopHeader {
            colors: page.colors
            title: L10n.settingsTitle
            subtitle: L10n.desktopSettingsSubtitle
        }

        Item {
            width: page.width
            height: rows.height + 30
            Column {
                id: rows
                x: 30
                width: Math.max(0, Math.min(760, page.width - 60))

                PrefsSection {
                    colors: page.colors
                    title: L10n.thisDeviceSection
                }
                PrefsRow {
                    colors: page.colors
                    label: L10n.deviceNameTitle
                    Row {
                        id: nameLine
                        y: nameHelp.below ? 0 : Math.max(0, (nameHelp.height - height) / 2)
                        spacing: 10
                        KitTextField {
                            id: nameField
                            controlKey: "device-name"
                            colors: page.colors
                            width: Math.min(300, Math.max(120, parent.parent.width - saveButton.width - 10))
                            font.family: Theme.monoFont
                            text: page.view.deviceNameText
                            Accessible.name: L10n.deviceNameTitle
                            onTextChanged: page.view.deviceNameText = text
                            onAccepted: page.view.saveDeviceName()
                        }
                        BlockButton {
                            id: saveButton
                            controlKey: "device-name-save"
                            colors: page.colors
                            width: implicitWidth
                            height: 44
                            anchors.verticalCenter: parent.verticalCenter
                            label: L10n.saveAction
                            tapAction: function () { page.view.saveDeviceName() }
                        }
                    }
                    // Beside the field, or under it where the room beside
                    // it would stand a word a line.
                    Text {
                        id: nameHelp
                        objectName: "device-name-help"
                        readonly property real room: parent.width - nameLine.width - 14
                        readonly property bool below: room < 120
                        x: below ? 0 : nameLine.width + 14
                        y: below ? nameLine.height + 8 : Math.max(0, (nameLine.height - height) / 2)
                        width: below ? parent.width : room
                        text: L10n.deviceNameHelp
                        color: page.colors.inkMuted
                        font.pointSize: KitLayout.points(12)
                        lineHeight: 1.15
                        wrapMode: Text.Wrap
                    }
                }
                Item { width: 1; height: 14 }
                PrefsRow {
                    colors: page.colors
                    label: L10n.themeLabel
                    SegmentedGrid {
                        objectName: "theme-mode"
                        colors: page.colors
                        width: Math.min(290, parent.width)
                        cellHeight: 44
                        background: page.colors.canvasBase
                        items: page.view.themeEntries
                        selected: page.settings.themeMode
                        changeAction: function (mode) { page.view.save("themeMode", mode) }
                        reselectAction: function () {
                            page.view.save("themeMode", page.settings.themeMode)
                        }
                    }
                }
                Item { width: 1; height: 14 }
                PrefsRow {
                    colors: page.colors
                    label: L10n.languageLabel
                    SelectField {
                        controlKey: "app-locale"
                        colors: page.colors
                        width: Math.min(290, parent.width)
                        items: page.view.localeEntries.map(function (entry) {
                            return { value: entry.value, text: entry.label }
                        })
                        value: page.settings.locale
                        changeAction: function (locale) { page.view.save("locale", locale) }
                    }
                }
                Item { width: 1; height: 24 }

                PrefsSection {
                    colors: page.colors
                    title: L10n.whileRunningSection
                }
                Repeater {
                    model: page.view.switchEntries
                    PrefsRow {
                        id: switchEntry
                        required property var modelData
                        required property int index
                        colors: page.colors
                        label: modelData.label
                        height: Math.max(implicitHeight, 40)
                        Row {
                            width: parent.width
                            spacing: 14
                            NativeSwitch {
                                id: switchControl
                                objectName: "switch-" + switchEntry.modelData.field
                                colors: page.colors
                                label: switchEntry.modelData.label
                                anchors.verticalCenter: parent.verticalCenter
                                value: page.settings[switchEntry.modelData.field] === true
                                changeAction: function (on) { page.view.save(switchEntry.modelData.field, on) }
                            }
                            // A long help in a narrow window takes a second
                            // line; the row grows with it.
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(0, parent.width - switchControl.width - 14)
                                text: switchEntry.modelData.help
                                color: page.colors.inkMuted
                                font.pointSize: KitLayout.points(12)
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
                Item { width: 1; height: 24 }

                PrefsSection {
                    colors: page.colors
                    title: L10n.supportSection
                }
                PrefsRow {
                    colors: page.colors
                    label: L10n.updateAndSupportLabel
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: [
                                { key: "check-updates", label: L10n.checkForUpdatesAction, run: page.view.checkForUpdates },
                                { key: "copy-diagnostics", label: L10n.copyDiagnosticsAction, run: page.view.copyDiagnostics },
                                { key: "contact-support", label: L10n.contactSupportAction, run: page.view.contactSupport },
                                { key: "licenses", label: L10n.thirdPartyLicensesAction, run: page.view.showLicenses },
                            ]
                            BlockButton {
                                required property var modelData
                                controlKey: modelData.key
                                colors: page.colors
                                width: implicitWidth
                                implicitHeight: 40
                                label: modelData.label
                                tapAction: function () { modelData.run() }
                            }
                        }
                    }
                }
                Item { width: 1; height: 24 }

                PrefsSection {
                    colors: page.colors
                    title: L10n.copySetupSection
                }
                PrefsRow {
                    colors: page.colors
                    label: L10n.setupFileLabel
                    alignTop: true
                    Column {
                        width: parent.width
                        spacing: 12
                        Flow {
                            width: parent.width
                            spacing: 8
                            BlockButton {
                                controlKey: "export-setup"
                                colors: page.colors
                                width: implicitWidth
                                label: L10n.exportSetupAction
                                tapAction: page.view.busy ? null : function () { page.view.exportSetup() }
                            }
                            BlockButton {
                                controlKey: "import-setup"
                                colors: page.colors
                                width: implicitWidth
                                label: L10n.importSetupAction
                                tapAction: page.view.busy ? null : function () { page.view.importSetup() }
                            }
                            BlockButton {
                                controlKey: "setup-code"
                                colors: page.colors
                                width: implicitWidth
                                label: L10n.showSetupCodeAction
                                textColor: page.colors.accent
                                tapAction: function () { page.view.showSetupCode() }
                            }
                        }
                        ProseText {
                            colors: page.colors
                            width: Math.min(560, parent.width)
                            text: L10n.setupTransferDescription
                        }
                    }
                }
                Item { width: 1; height: 28 }
                BuildLine {
                    colors: page.colors
                    width: rows.width
                }
            }
        }
    }
}
