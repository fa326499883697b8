import QtQuick

// A column whose children all take its full width.
Column {
    id: column

    function stretch() {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            child.width = Qt.binding(function () { return column.width })
        }
    }

    onChildrenChanged: stretch()
    Component.onCompleted: stretch()
}
