import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

// The accounts section: a list of every kind (one account without a value
// its summary uses) and no accounts at all.
QtObject {
    id: family

    readonly property string screen: "accounts"
    readonly property var states: ["list", "empty"]
    readonly property bool compact: true
    property string state: "list"

    function prepare(s) {
        state = s
        if (s !== "list")
            return
        let left = accounts.length
        for (const a of accounts) {
            Accounts.add(a, {}, function (result) {
                if (!result.ok)
                    console.warn("accounts shot:", a.id, result.error)
                if (--left === 0)
                    family.addPairings()
            })
        }
    }

    function addPairings() {
        for (const p of pairings) {
            const added = Pairings.add({ id: p.id, name: "Pairing " + p.id, localPath: "/tmp/wendlemark-shots/" + p.id,
                                         accountId: p.accountId, remotePrefix: p.id, direction: "push",
                                         scheduleKind: "manual", paused: false, concurrency: 4 })
            if (!added.ok)
                console.warn("accounts shot:", p.id, added.error)
        }
    }

    readonly property var accounts: [
        { id: "a-backup", label: "Backup bucket", kind: "s3",
          settings: { endpoint: "s3.eu-central-1.amazonaws.com", port: "", bucket: "family-backup" } },
        { id: "a-minio", label: "Home lab MinIO", kind: "s3",
          settings: { endpoint: "minio.home.example", port: "9000", bucket: "archive" } },
        { id: "a-cloud", label: "Office cloud", kind: "webdav",
          settings: { baseUrl: "https://cloud.example.org/remote.php/dav/files/anna", username: "anna" } },
        { id: "a-nas", label: "NAS share", kind: "webdav",
          settings: { baseUrl: "https://nas.local:5006/share", username: "family" } },
        { id: "a-studio", label: "Studio server", kind: "sftp",
          settings: { username: "deploy", host: "studio.example.net", port: "22", basePath: "/srv/media" } },
        { id: "a-pi", label: "Raspberry Pi in the hallway cupboard with a rather long name", kind: "sftp",
          settings: { username: "pi", host: "192.168.1.40", port: "2222", basePath: "/home/pi/sync" } },
        { id: "a-notes", label: "Notes repository", kind: "github",
          settings: { owner: "anna", repo: "notes", branch: "main", apiBaseUrl: "https://api.github.com" } },
    ]
    readonly property var pairings: [
        { id: "p1", accountId: "a-backup" }, { id: "p2", accountId: "a-backup" },
        { id: "p3", accountId: "a-cloud" }, { id: "p4", accountId: "a-studio" },
        { id: "p5", accountId: "a-notes" },
    ]

    readonly property Component page: Component {
        Rectangle {
            color: NativeColors.current.canvasBase
            AccountsView {
                anchors.fill: parent
            }
        }
    }
}
