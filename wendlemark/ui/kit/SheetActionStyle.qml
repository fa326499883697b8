pragma Singleton
import QtQuick

// The looks of a sheet footer's button (a SheetAction's `style`).
QtObject {
    readonly property int outlined: 0
    readonly property int filled: 1
    readonly property int danger: 2
    readonly property int text: 3
}
