import QtQuick
import Wendlemark.Kit

// Scrolls `flickable` so that the control the keyboard moves to, when it
// lies inside, is whole in sight (its top when it is taller), so that Tab
// never puts the focus on a control scrolled out of the view.
//
//     Flickable { id: page; ... KeepFocusInView { flickable: page } }
Item {
    id: keeper

    required property Flickable flickable

    width: 0
    height: 0

    Connections {
        target: keeper.Window.window
        function onActiveFocusItemChanged() { keeper.reveal() }
    }

    function reveal() {
        const window = keeper.Window.window
        const item = window ? window.activeFocusItem : null
        const content = flickable ? flickable.contentItem : null
        if (!item || !content || !item.visible)
            return
        let inside = false
        for (let p = item.parent; p; p = p.parent) {
            if (p === content) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = item.mapToItem(content, 0, 0).y
        const bottom = top + item.height
        const last = Math.max(0, flickable.contentHeight - flickable.height)
        if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(last, bottom - flickable.height)
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, Math.min(last, top))
    }
}
