import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

// The activity section: runs of three days in every status (one of a
// pairing that is gone) and nothing run yet.
QtObject {
    id: family

    readonly property string screen: "activity"
    readonly property var states: ["list", "empty"]
    readonly property bool compact: true
    property string state: "list"

    function prepare(s) {
        state = s
        if (s !== "list")
            return
        Accounts.add({ id: "a1", label: "Cloud", kind: "webdav",
                       settings: { baseUrl: "https://dav.example.com/", username: "ann" } }, {}, function () {
            for (const p of family.pairings) {
                Pairings.add({ id: p.id, name: p.name, localPath: "/tmp/wendlemark-shots/" + p.id,
                               accountId: "a1", remotePrefix: p.id, direction: "push",
                               scheduleKind: "manual", paused: false, concurrency: 4 })
            }
        })
        for (const r of records())
            Harness.addReport(r.pairingId, r.report)
    }

    readonly property var pairings: [
        { id: "p-photos", name: "Photos" }, { id: "p-docs", name: "Documents" },
        { id: "p-music", name: "Music library on the external drive" }, { id: "p-notes", name: "Notes" },
    ]

    function records() {
        const now = Harness.nowMs
        const hour = 3600 * 1000
        const plan = [
            [0.4, "p-photos", "ok", 12, 0, 1234], [1.2, "p-docs", "partial", 3, 1, 8420],
            [2.5, "p-notes", "ok", 0, 0, 0], [3.1, "p-music", "failed", 0, 0, 610],
            [5.0, "p-photos", "attention", 0, 0, 300], [9.6, "p-gone-7f3a", "ok", 4, 2, 2250],
            [11.0, "p-docs", "ok", 1, 0, 950], [14.5, "p-photos", "ok", 240, 12, 61250],
            [20.0, "p-notes", "ok", 2, 0, 400], [26.0, "p-music", "partial", 18, 0, 15400],
            [33.0, "p-docs", "failed", 0, 0, 120], [36.0, "p-photos", "ok", 5, 0, 1800],
            [50.0, "p-notes", "ok", 1, 1, 700], [57.0, "p-photos", "ok", 9, 3, 4100],
        ]
        return plan.map(function (p) {
            return { pairingId: p[1], report: { startedAtMs: now - p[0] * hour, durationMs: p[5],
                                                filesTransferred: p[3], filesDeleted: p[4], status: p[2] } }
        })
    }

    readonly property Component page: Component {
        Rectangle {
            color: NativeColors.current.canvasBase
            ActivityView {
                anchors.fill: parent
                clock: function () { return Harness.nowMs }
            }
        }
    }
}
