// Without ComponentBehavior Bound: the month grid sets a property on the
// context of each day it makes, which a bound delegate does not get (Qt
// warns for every day each time the picker opens). The days reach the
// picker by id through that context.
import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The rule form's date picker: a month of days in the interface language,
// with month and year steps; only days from 1990-01-01 to 2100-01-01 can be
// picked. A tap on a day picks it (as local midnight) and closes; Cancel,
// Escape or a tap outside close without a value.
NativeDialog {
    id: picker

    // The modified-after bound (true) or the modified-before one.
    property bool after: true
    // The day shown first (already within the pickable range).
    property double startMs: FilterRuleForm.firstPickableMs
    readonly property date startDate: new Date(startMs)
    property int year: 1990
    property int month: 0
    readonly property var uiLocale: Qt.locale(L10n.localeName)

    signal picked(double ms)

    objectName: "date-picker"
    title: after ? L10n.modifiedAfterAction : L10n.modifiedBeforeAction

    // Shows the month of startMs.
    function showStart() {
        year = startDate.getFullYear()
        month = startDate.getMonth()
    }
    function step(months) {
        const index = year * 12 + month + months
        const first = new Date(FilterRuleForm.firstPickableMs)
        const last = new Date(FilterRuleForm.lastPickableMs)
        const clamped = Math.max(first.getFullYear() * 12 + first.getMonth(),
                                 Math.min(last.getFullYear() * 12 + last.getMonth(), index))
        year = Math.floor(clamped / 12)
        month = clamped % 12
    }
    function pick(y, m, d) {
        const ms = FilterRuleForm.localMidnight(y, m + 1, d)
        if (ms < FilterRuleForm.firstPickableMs || ms > FilterRuleForm.lastPickableMs)
            return
        picked(ms)
        close()
    }

    // Its parts measure each other by id, so it is built at once, not deferred.
    contentItem: Column { // qmllint disable deferred-property-id
        spacing: 8
        Row {
            width: parent.width
            TextButton {
                objectName: "picker-previous-year"
                colors: picker.colors
                text: "«"
                onClicked: picker.step(-12)
            }
            TextButton {
                objectName: "picker-previous-month"
                colors: picker.colors
                text: "‹"
                onClicked: picker.step(-1)
            }
            Text {
                objectName: "picker-month"
                width: parent.width - 4 * 44
                height: 44
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: Kit.text.labelLarge
                color: picker.colors.ink
                text: picker.uiLocale.standaloneMonthName(picker.month) + " " + picker.year
            }
            TextButton {
                objectName: "picker-next-month"
                colors: picker.colors
                text: "›"
                onClicked: picker.step(1)
            }
            TextButton {
                objectName: "picker-next-year"
                colors: picker.colors
                text: "»"
                onClicked: picker.step(12)
            }
        }
        // qmllint disable unqualified
        DayOfWeekRow {
            width: parent.width
            // Qt 6.4's types do not declare the locale's value type.
            locale: picker.uiLocale // qmllint disable type
            delegate: Text {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font: Kit.text.labelMedium
                color: picker.colors.inkMuted
            }
        }
        MonthGrid {
            id: grid
            objectName: "picker-grid"
            width: parent.width
            height: 6 * 36 + 5 * spacing
            month: picker.month
            year: picker.year
            // Qt 6.4's types do not declare the locale's value type.
            locale: picker.uiLocale // qmllint disable type
            delegate: Rectangle {
                id: cell
                required property int day
                required property int month
                required property int year
                required property bool today
                readonly property double dayMs: FilterRuleForm.localMidnight(year, month + 1, day)
                readonly property bool pickable: dayMs >= FilterRuleForm.firstPickableMs
                                                 && dayMs <= FilterRuleForm.lastPickableMs
                readonly property bool inMonth: month === grid.month
                readonly property bool current: FilterRuleForm.dateLabel(dayMs)
                                                === FilterRuleForm.dateLabel(picker.startMs)
                objectName: "picker-day-" + FilterRuleForm.dateLabel(dayMs)
                implicitHeight: 36
                enabled: pickable
                color: current ? picker.colors.accent : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: cell.day
                    font: Kit.text.bodyMedium
                    opacity: cell.pickable ? (cell.inMonth ? 1 : 0.45) : 0.25
                    color: cell.current ? picker.colors.onAccent : picker.colors.ink
                }
                // Each day takes its own taps: the grid's own hit test
                // answers from its cell geometry, not from where the days
                // are drawn.
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.pick(cell.year, cell.month, cell.day)
                }
            }
        }
    }

    // qmllint enable unqualified

    TextButton {
        objectName: "picker-cancel"
        colors: picker.colors
        text: L10n.cancelAction
        onClicked: picker.close()
    }
}
