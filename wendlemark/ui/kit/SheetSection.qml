import QtQuick
import Wendlemark.Kit

// A group in a sheet's body: a hairline on top, an optional title (upper
// case) and the items, stretched to the full width and padded 20 each
// side; `flush` drops the padding (lists of full-width rows).
//
//     SheetSection { title: L10n.scheduleLabel; SelectField { ... } }
Column {
    id: section

    property Palette colors: NativeColors.current
    property string title
    property bool flush: false
    default property alias content: items.data

    readonly property bool compact: Metrics.compact
    readonly property real sidePad: flush ? 0 : 20

    Hairline {
        width: section.width
        colors: section.colors
    }
    Item {
        width: section.width
        visible: section.title !== ""
        implicitHeight: label.implicitHeight + label.y + (section.compact ? 12 : 8)
        height: visible ? implicitHeight : 0
        EyebrowText {
            id: label
            objectName: "sectionTitle"
            x: 20
            y: section.compact ? 14 : 9
            width: parent.width - 40
            colors: section.colors
            text: section.title
            elide: Text.ElideRight
        }
    }
    Item {
        width: section.width
        readonly property real topPad: section.flush || section.title !== "" ? 0
                                      : (section.compact ? 18 : 14)
        readonly property real bottomPad: section.flush ? 0 : (section.compact ? 20 : 16)
        implicitHeight: topPad + items.implicitHeight + bottomPad
        height: implicitHeight
        StretchColumn {
            id: items
            x: section.sidePad
            y: parent.topPad
            width: section.width - 2 * section.sidePad
        }
    }
}
