import QtQuick
import Wendlemark.Kit

// The first gallery page: headers, actions, rows and texts.
Flow {
    id: page

    readonly property Palette colors: NativeColors.current

    spacing: 0
    Column {
        width: Math.min(page.width, 540)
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
        width: Math.min(page.width, 540)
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
            BlockButton { label: "Continue"; fill: page.colors.accent; tapAction: function () {} }
            BlockButton { label: "Cancel"; tapAction: function () {} }
            BlockButton { label: "Disabled" }
            Row {
                spacing: 24
                StatusWord { word: "Synced"; color: page.colors.successTone; detail: "2 min" }
                StatusWord { word: "Failed"; color: page.colors.danger; detail: "03:14" }
                Chevron {}
            }
        }
    }
}
