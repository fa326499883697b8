import QtQuick

// A rules object in the shape of the state bridge's FilterRules.of(id),
// over a list held here: what the screenshots show.
QtObject {
    id: store

    property string pairingId: "p-docs"
    property var rules: []

    function rule(action, pattern, target, extra) {
        const r = { action: action, pattern: pattern, target: target, enabled: true,
                    minSizeBytes: undefined, maxSizeBytes: undefined,
                    modifiedAfterMs: undefined, modifiedBeforeMs: undefined }
        for (const k in extra || {})
            r[k] = extra[k]
        return r
    }
    function fill() {
        const list = [
            rule("exclude", "*.tmp", "files"),
            rule("exclude", "node_modules", "folders"),
            rule("include", "renders/*.psd", "files", { minSizeBytes: 500, maxSizeBytes: 10000000 }),
            rule("exclude", "cache/**", "both", { enabled: false }),
            rule("exclude", "exports/*.mov", "files", { modifiedAfterMs: 1704063600000 }),
            rule("exclude", "projects/archive/2019/client-deliverables/final-final/"
                 + "rendered-sequences/shot-0420-take-07-with-a-very-long-name-*.exr", "files"),
        ]
        replace(list.map(function (r, i) {
            return { id: "rule-" + i, pairingId: pairingId, position: i, rule: r }
        }))
    }
    function replace(records) {
        rules = records
        return { ok: true }
    }
    function reorder(ids) {
        rules = ids.map(function (id, i) {
            const r = rules.find(function (x) { return x.id === id })
            return { id: r.id, pairingId: r.pairingId, position: i, rule: r.rule }
        })
        return { ok: true }
    }
}
