import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit

// The design kit's components on the page colour: two gallery pages, and
// the pairings table at the full width and at 700.
QtObject {
    id: family

    readonly property string screen: "kit"
    readonly property var states: ["gallery", "gallery-forms", "table-1080", "table-700"]
    readonly property bool compact: true
    readonly property bool gallery: true
    property string state: "gallery"

    function prepare(s) {
        state = s
    }

    readonly property var columns: [
        { label: "Pairing", flex: 1.1 }, { label: "Folder", flex: 1.5 },
        { label: "Status", width: 170 }, { label: "Last sync", width: 110 },
        { label: "Files", width: 80, alignEnd: true }, { label: "", width: 96, fixed: true },
    ]
    readonly property var rows: [
        ["Photos", "~/Pictures/Library and Archive", "Up to date", "2 min ago", "12,408", "Sync"],
        ["Documents", "~/Documents", "Syncing 42 %", "now", "1,204", "Sync"],
        ["Music", "/Volumes/External/Music", "Failed", "3 h ago", "988", "Sync"],
    ]

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            readonly property Palette colors: NativeColors.current
            color: colors.canvasBase

            Loader {
                anchors.fill: parent
                sourceComponent: family.state === "gallery" ? galleryPage
                               : family.state === "gallery-forms" ? formsPage : tablePage
            }

            Component {
                id: galleryPage
                Flow {
                    spacing: 0
                    Column {
                        width: Math.min(pageRoot.width, 540)
                        spacing: 12
                        ScreenHeader {
                            title: "A compact screen title that wraps onto two lines and more"
                            titleSize: 28
                            subtitle: "3 pairings · 12,408 files"
                            warningText: "One pairing is paused"
                            pathLine: "/Users/someone/Documents/Projects/Wendlemark/very/long/path"
                            backAction: function () {}
                        }
                        ActionStrip {
                            actions: [{ icon: "sync", label: "Sync now", tapAction: function () {} },
                                      { icon: "visibility", label: "Preview", tapAction: function () {} },
                                      { label: "Edit", secondary: true, tapAction: function () {} }]
                        }
                        Column {
                            width: parent.width
                            Eyebrow { text: "General" }
                            SettingRow { label: "Language"; value: "English"; tapAction: function () {} }
                            SettingRow { label: "Device name"; value: "studio-mac"; mono: true }
                            SettingRow { label: "Export setup"; asAction: true; tapAction: function () {} }
                        }
                        SegmentedGrid {
                            items: [{ value: 1, label: "Light" }, { value: 2, label: "Dark" },
                                    { value: 3, label: "System" }]
                            selected: 2
                        }
                        SegmentedGrid {
                            items: [{ value: 1, label: "Upload", detail: "↑ 12" },
                                    { value: 2, label: "Both", detail: "⇅ 40" },
                                    { value: 3, label: "Download", detail: "↓ 3" }]
                            selected: 1
                        }
                        Item {
                            width: parent.width
                            height: bar.height
                            AppTabBar {
                                id: bar
                                currentIndex: 0
                                items: [{ icon: "sync", label: "Pairings" }, { icon: "person", label: "Accounts" },
                                        { icon: "history", label: "Activity" }, { icon: "settings", label: "Settings" }]
                            }
                        }
                    }
                    Column {
                        width: Math.min(pageRoot.width, 540)
                        spacing: 12
                        DesktopHeader {
                            title: "Pairings"
                            subtitle: "3 pairings"
                            warningText: "1 failed"
                            pathLine: "webdav://files.example.test/remote.php/dav"
                            actions: [
                                HeaderAction { iconName: "add"; label: "New pairing"; tapAction: function () {} },
                                HeaderAction { iconName: "sync"; label: "Sync all"; tapAction: function () {} },
                                HeaderAction { iconName: "pause"; label: "Pause" }
                            ]
                        }
                        Column {
                            x: 20
                            width: parent.width - 40
                            spacing: 10
                            BlockButton { label: "Continue"; fill: pageRoot.colors.accent; tapAction: function () {} }
                            BlockButton { label: "Cancel"; tapAction: function () {} }
                            BlockButton { label: "Disabled" }
                            Row {
                                spacing: 24
                                StatusWord { word: "Synced"; color: pageRoot.colors.successTone; detail: "2 min" }
                                StatusWord { word: "Failed"; color: pageRoot.colors.danger; detail: "03:14" }
                                Chevron {}
                            }
                        }
                    }
                }
            }

            Component {
                id: formsPage
                Flow {
                    Column {
                        width: Math.min(pageRoot.width, 540)
                        PrefsSection { title: "Appearance" }
                        PrefsRow {
                            label: "Theme"
                            SegmentedGrid {
                                items: [{ value: 1, label: "Light" }, { value: 2, label: "Dark" }]
                                selected: 1
                            }
                        }
                        Item { width: 1; height: 12 }
                        PrefsRow {
                            label: "Notes"
                            alignTop: true
                            FootNote { text: "A foot note in the prose style, wrapped over more than one line of the row." }
                        }
                        Item { width: 1; height: 12 }
                        HairlineRow {
                            topLine: true
                            padding: 12
                            semanticLabel: "Row"
                            tapAction: function () {}
                            Text { text: "A hairline row"; color: pageRoot.colors.ink }
                        }
                        DayBand { label: "Today" }
                        EmptyState {
                            width: parent.width
                            height: 180
                            icon: "inbox"
                            title: "No activity yet"
                            body: "Runs of your pairings will show here once they have started."
                        }
                    }
                    Column {
                        x: 20
                        width: Math.min(pageRoot.width, 540)
                        padding: 20
                        LabeledField {
                            width: parent.width - 40
                            label: "Server address"
                            help: "The address of the WebDAV folder."
                            KitTextField { placeholderText: "https://" }
                        }
                        FieldGap {}
                        LabeledField {
                            width: parent.width - 40
                            label: "Schedule"
                            SelectField {
                                items: [{ value: 15, text: "Every 15 minutes" }, { value: 60, text: "Hourly" }]
                                value: 60
                            }
                        }
                        FieldGap {}
                        LabeledField {
                            width: parent.width - 40
                            label: "Concurrency"
                            SelectField {
                                items: [{ value: 1, text: "One" }]
                                hint: "Choose"
                            }
                        }
                        FieldGap {}
                        SwitchRow {
                            width: parent.width - 40
                            label: "Launch at login"
                            help: "Open the app when you sign in."
                            value: true
                            changeAction: function () {}
                        }
                        SwitchRow {
                            width: parent.width - 40
                            topLine: true
                            label: "Advanced (disabled)"
                            value: false
                        }
                        Row {
                            spacing: 20
                            NativeSwitch { value: true; changeAction: function () {} }
                            NativeSwitch { value: false; changeAction: function () {} }
                            NativeSwitch { value: true }
                        }
                    }
                }
            }

            Component {
                id: tablePage
                Item {
                Column {
                    id: tableColumn
                    width: family.state === "table-700" ? Math.min(700, pageRoot.width) : pageRoot.width
                    TableLayout {
                        id: tableLayout
                        columns: family.columns
                        width: tableColumn.width - 60
                    }
                    DesktopHeader {
                        title: "Pairings"
                        subtitle: "3 pairings"
                    }
                    TableHeader {
                        layout: tableLayout
                        height: 30
                    }
                    Repeater {
                        model: family.rows
                        TableLine {
                            id: line
                            required property var modelData
                            layout: tableLayout
                            minHeight: 52
                            tapAction: function () {}
                            semanticLabel: modelData[0]
                            cells: [
                                Text { text: line.modelData[0]; font.pixelSize: 13; font.weight: Font.DemiBold; color: pageRoot.colors.ink; elide: Text.ElideRight },
                                MonoText { text: line.modelData[1]; size: 12; elide: Text.ElideRight },
                                Text { text: line.modelData[2]; font.pixelSize: 12; color: pageRoot.colors.inkSecondary; elide: Text.ElideRight },
                                Text { text: line.modelData[3]; font.pixelSize: 12; color: pageRoot.colors.inkMuted },
                                MonoText { text: line.modelData[4]; size: 12; horizontalAlignment: Text.AlignRight },
                                Text { text: line.modelData[5]; font.pixelSize: 13; font.weight: Font.DemiBold; color: pageRoot.colors.accent; horizontalAlignment: Text.AlignRight }
                            ]
                        }
                    }
                    DayBand { label: "Yesterday" }
                }
                }
            }
        }
    }
}
