import QtQuick
import Wendlemark.Kit
import Wendlemark.Screens

// The last item of review mode's desktop list: the collapsed run history of
// `view`'s pairing, and its runs table while expanded. Built by the list as
// its footer, so it learns its page once the list has built it.
Column {
    id: footer

    property PairingDetailView view: null
    readonly property bool expanded: view !== null && view.runsExpanded

    width: ListView.view ? ListView.view.width : 0
    CollapsedRuns {
        width: parent.width
        colors: footer.view !== null ? footer.view.colors : NativeColors.current
        expanded: footer.expanded
        count: footer.view !== null ? footer.view.runsLastThreeDays : 0
        toggleAction: function () {
            if (footer.view !== null)
                footer.view.runsExpanded = !footer.view.runsExpanded
        }
    }
    RunsTable {
        visible: footer.expanded
        width: parent.width
        colors: footer.view !== null ? footer.view.colors : NativeColors.current
        runs: footer.expanded ? footer.view.runs : null
    }
}
