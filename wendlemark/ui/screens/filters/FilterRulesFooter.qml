import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The reorder help below the filter manager's rows. The list builds it from
// this file (a component of the page's file could not be built as a list's
// footer in Qt 6.4); it finds its page as the list's parent once the list
// has taken it.
Item {
    id: footer

    readonly property FilterManagerScreen page: ListView.view
                                                ? ListView.view.parent as FilterManagerScreen
                                                : null

    width: ListView.view ? ListView.view.width : 0
    height: note.implicitHeight + 32

    FootNote {
        id: note
        objectName: "filter-help"
        x: 20
        y: 14
        width: parent.width - 40
        colors: footer.page ? footer.page.colors : NativeColors.current
        size: 12.5
        // What the pointer and the keyboard do on a desktop; taps and
        // swipes on a touch layout (the page's window decides, as it does
        // for the page).
        text: footer.Metrics.compact ? L10n.filterReorderHelp : L10n.filterReorderHelpDesktop
    }
}
