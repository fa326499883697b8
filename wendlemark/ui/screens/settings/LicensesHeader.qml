import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The title of the licences list, with its back control. The list builds it
// from this file (a component of the page's file could not be built as a
// list's header in Qt 6.4), and the page sets itself as its owner.
Column {
    id: header

    property LicensesPage page: null
    // Until the page has set itself, the header measures itself as it will
    // be (the list keeps the first notice where it is when the header's
    // height changes, and would hide the header above it).
    readonly property bool compact: page ? page.compact : Metrics.compact
    readonly property Palette colors: page ? page.colors : NativeColors.current

    width: page ? page.width : (parent ? parent.width : 0)

    function back() {
        if (page)
            page.back()
    }

    Item {
        visible: header.compact
        width: 1
        height: (Metrics.safeTop, Metrics.compactTopInset(70))
    }
    ScreenHeader {
        visible: header.compact
        colors: header.colors
        title: L10n.thirdPartyLicensesAction
        titleSize: 32
        backAction: header.back
    }
    DesktopHeader {
        visible: !header.compact
        colors: header.colors
        title: L10n.thirdPartyLicensesAction
        backAction: header.back
    }
    Item { width: 1; height: header.compact ? 24 : 0 }
}
