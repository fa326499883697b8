import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The plan sheets over the home screen of the demo's world, where a row's
// preview and sync open them: the preview of a plan and of an empty one,
// the delete confirmation of remote deletes and of deletes on both sides.
QtObject {
    id: family

    readonly property string screen: "plan"
    readonly property var states: ["preview-plan", "preview-empty", "attention-remote", "attention-mixed"]
    readonly property bool compact: true
    property string state: "preview-plan"

    function prepare(s) {
        state = s
        // The demo starts from a reset: the shot's theme, motion and
        // language again.
        const dark = Theme.systemDark
        const motion = Theme.motion
        const language = L10n.localeName
        Harness.completeOnboarding()
        Harness.loadDemo()
        Harness.setSystemDark(dark)
        Harness.setMotion(motion)
        if (language !== L10n.localeName)
            Harness.setLanguage(language)
    }

    // The home screen with one state's sheet over it, a page per state that
    // names the state itself: inside a component of a file that does not
    // bind its components, the tools cannot see the family.
    component PlanPage: HomeScreen {
        id: pageRoot
        property string opens
        initialSection: "pairings"

        function planOf(ops, targetFileCount) {
            return Harness.syncPlan({ ops: ops, targetFileCount: targetFileCount })
        }

        function previewPlan() {
            const ops = [
                { kind: "upload", relPath: "raw/2024-03/IMG_2231.CR3", sizeBytes: 27262976 },
                { kind: "upload", relPath: "raw/2024-03/IMG_2232.CR3", sizeBytes: 26843545 },
                { kind: "download", relPath: "edits/portfolio/cover-final-v3-really-final-this-time.tiff", sizeBytes: 1207959552 },
                { kind: "conflict", relPath: "notes/shoot-plan.md", sizeBytes: 1280 },
                { kind: "upload", relPath: "exports/web/gallery.zip", sizeBytes: 1048575 },
                { kind: "deleteRemote", relPath: "tmp/old-preview.jpg", sizeBytes: 0 },
                { kind: "deleteLocal", relPath: "cache/thumbs.db", sizeBytes: 0 },
            ]
            for (let i = 0; i < 230; ++i)
                ops.push({ kind: "upload", relPath: "raw/2024-02/IMG_" + (1000 + i) + ".CR3", sizeBytes: 25000000 + i })
            return pageRoot.planOf(ops, 4120)
        }

        function deletes(kind, count, stem) {
            const ops = []
            for (let i = 0; i < count; ++i)
                ops.push({ kind: kind, relPath: stem + "/file-" + (i + 1) + ".jpg", sizeBytes: 0 })
            return ops
        }

        PlanDialogs {
            id: dialogs
        }
        // Opened once the window is shown at its size: a sheet takes its
        // frame from the window when it opens.
        Timer {
            interval: 100
            running: true
            onTriggered: pageRoot.openSheet()
        }
        function openSheet() {
            if (pageRoot.opens === "preview-plan")
                dialogs.showPreview(pageRoot.previewPlan(), pageRoot)
            else if (pageRoot.opens === "preview-empty")
                dialogs.showPreview(pageRoot.planOf([], 0), pageRoot)
            else if (pageRoot.opens === "attention-remote")
                dialogs.showAttention(pageRoot.planOf(pageRoot.deletes("deleteRemote", 14, "photos/2023"), 40),
                                      "Photos", pageRoot)
            else
                dialogs.showAttention(pageRoot.planOf(pageRoot.deletes("deleteLocal", 5, "Documents/letters")
                                                          .concat(pageRoot.deletes("deleteRemote", 7, "archive")), 60),
                                      "Documents", pageRoot)
        }
    }

    readonly property Component page: state === "preview-plan" ? previewPlanPage
                                    : state === "preview-empty" ? previewEmptyPage
                                    : state === "attention-remote" ? attentionRemotePage
                                    : attentionMixedPage
    readonly property Component previewPlanPage: Component { PlanPage { opens: "preview-plan" } }
    readonly property Component previewEmptyPage: Component { PlanPage { opens: "preview-empty" } }
    readonly property Component attentionRemotePage: Component { PlanPage { opens: "attention-remote" } }
    readonly property Component attentionMixedPage: Component { PlanPage { opens: "attention-mixed" } }
}
