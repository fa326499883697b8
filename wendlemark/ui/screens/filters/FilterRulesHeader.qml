import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The summary and its hairline above the filter manager's rows. The list
// builds it from this file (a component of the page's file could not be
// built as a list's header in Qt 6.4); it finds its page as the list's
// parent once the list has taken it.
Column {
    id: header

    readonly property FilterManagerScreen page: ListView.view
                                                ? ListView.view.parent as FilterManagerScreen
                                                : null
    readonly property Palette colors: page ? page.colors : NativeColors.current

    width: ListView.view ? ListView.view.width : 0

    EyebrowText {
        objectName: "filter-summary"
        x: 20
        width: parent.width - 40
        topPadding: 18
        bottomPadding: 10
        colors: header.colors
        text: (L10n.revision, L10n.filterRulesSummary(header.page ? header.page.ruleCount : 0))
        elide: Text.ElideRight
    }
    Hairline { width: parent.width; colors: header.colors }
}
