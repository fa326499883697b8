import QtQuick

// The line under the list of pairings, built by the list as its footer: the
// next run, set in by `inset` on either side.
NextRunLine {
    property real inset: 30

    x: inset
    width: ListView.view ? ListView.view.width - 2 * inset : 0
    size: 11
}
