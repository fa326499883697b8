import QtQuick
import Wendlemark.Kit

// The second gallery page: the form controls.
Flow {
    id: page

    readonly property Palette colors: NativeColors.current

    Column {
        width: Math.min(page.width, 540)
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
            Text { text: "A hairline row"; color: page.colors.ink }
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
        width: Math.min(page.width, 540)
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
