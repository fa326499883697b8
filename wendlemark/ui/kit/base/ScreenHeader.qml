import QtQuick
import Wendlemark.Kit

// The head of a compact page: back control, title (at most two lines),
// subtitle, warning and path line, each only when set.
Column {
    id: root

    property Palette colors: NativeColors.current
    property string title
    property real titleSize: 28
    property string subtitle
    property string warningText
    property string pathLine
    property var backAction: null

    width: parent ? parent.width : 0
    leftPadding: 20
    rightPadding: 20
    readonly property real innerWidth: width - leftPadding - rightPadding

    Item {
        visible: root.backAction !== null
        width: root.innerWidth
        height: 44 + 4
        BackChevron {
            objectName: "screen-header-back"
            x: -12
            colors: root.colors
            tapAction: root.backAction
        }
    }
    ScreenTitleText {
        objectName: "screen-header-title"
        width: root.innerWidth
        colors: root.colors
        size: root.titleSize
        text: root.title
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Item {
        visible: root.subtitle !== ""
        width: 1
        height: 12
    }
    Text {
        visible: root.subtitle !== ""
        width: root.innerWidth
        text: root.subtitle
        color: root.colors.inkMuted
        font.family: Kit.tabularFont
        font.pointSize: KitLayout.points(13)
        lineHeightMode: Text.FixedHeight
        lineHeight: 13 * 1.55
        wrapMode: Text.Wrap
    }
    Item {
        visible: root.warningText !== ""
        width: 1
        height: 4
    }
    Text {
        visible: root.warningText !== ""
        width: root.innerWidth
        text: root.warningText
        color: root.colors.warning
        font.pointSize: KitLayout.points(13)
        lineHeightMode: Text.FixedHeight
        lineHeight: 13 * 1.5
        wrapMode: Text.Wrap
    }
    Item {
        visible: root.pathLine !== ""
        width: 1
        height: 10
    }
    MonoText {
        visible: root.pathLine !== ""
        width: root.innerWidth
        colors: root.colors
        size: 11.5
        text: root.pathLine
        elide: Text.ElideRight
        Fit.elides: Fit.Path
        maximumLineCount: 1
    }
}
