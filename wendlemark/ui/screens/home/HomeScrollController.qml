import QtQuick

// One section's scroll position on the compact home: the section's view
// attaches its one scrolling list; a re-tap of the section's tab brings it
// back to the top.
QtObject {
    id: controller

    property Flickable list: null
    readonly property bool animating: toTop.running

    // Animates the attached list to its top over 200 ms; nothing when none
    // is attached or it is at the top already.
    function scrollToTop() {
        if (list === null || list.contentY === list.originY)
            return
        toTop.stop()
        toTop.target = list
        toTop.from = list.contentY
        toTop.to = list.originY
        toTop.start()
    }

    readonly property NumberAnimation toTop: NumberAnimation {
        property: "contentY"
        duration: 200
        easing.type: Easing.OutCubic
    }
}
