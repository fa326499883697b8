pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit

// The design kit's components on the page colour: two gallery pages, the
// pairings table at the full width and at 700, and the focus ring on each
// kind of control.
QtObject {
    id: family

    readonly property string screen: "kit"
    readonly property var states: ["gallery", "gallery-forms", "table-1080", "table-700",
        "focus-outlined", "focus-filled", "focus-segments", "focus-switch-row", "focus-switch",
        "focus-row", "focus-header-action", "focus-text-action"]
    readonly property bool compact: true
    readonly property bool gallery: true
    property string state: "gallery"

    function prepare(s) {
        state = s
    }

    readonly property var columns: [
        { label: "Pairing", flex: 1.1 }, { label: "Folder", flex: 1.5 },
        { label: "Status", width: 170 }, { label: "Last sync", width: 110 },
        { label: "Files", width: 80, alignEnd: true }, { label: "", width: 96, fixed: true },
    ]
    readonly property var rows: [
        ["Photos", "~/Pictures/Library and Archive", "Up to date", "2 min ago", "12,408", "Sync"],
        ["Documents", "~/Documents", "Syncing 42 %", "now", "1,204", "Sync"],
        ["Music", "/Volumes/External/Music", "Failed", "3 h ago", "988", "Sync"],
    ]

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            readonly property Palette colors: NativeColors.current
            color: colors.canvasBase

            // Each page is built from its file.
            Loader {
                anchors.fill: parent
                Component.onCompleted: {
                    if (family.state === "gallery")
                        setSource(Qt.resolvedUrl("GalleryPage.qml"))
                    else if (family.state === "gallery-forms")
                        setSource(Qt.resolvedUrl("GalleryFormsPage.qml"))
                    else if (family.state.startsWith("focus-"))
                        setSource(Qt.resolvedUrl("FocusPage.qml"),
                                  { focused: family.state.substring(6) })
                    else
                        setSource(Qt.resolvedUrl("TablePage.qml"), {
                            columns: family.columns,
                            rows: family.rows,
                            narrow: family.state === "table-700"
                        })
                }
            }
        }
    }
}
