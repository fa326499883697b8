pragma Singleton
import QtQuick
import Wendlemark.Kit

// The text roles of the design and the few colours that are the same in
// both brightnesses. Every other colour comes from a palette.
QtObject {
    // Colours that never follow the palette.
    readonly property FixedColours fixed: FixedColours {}
    component FixedColours: QtObject {
        // The launch emblem's squares and cross.
        readonly property color emblemOuter: "#232325"
        readonly property color emblemMiddle: "#26262A"
        readonly property color emblemInner: "#2A2A2E"
        // The switch's knob when on.
        readonly property color knobOn: "#FFFFFF"
    }

    // The text roles (pixel sizes; weights 600 where the design raises
    // them, else the regular face). Headings use the heading family.
    readonly property TextRoles text: TextRoles {}
    component TextRoles: QtObject {
        readonly property font displayLarge: Qt.font({ family: Theme.headingFont, pixelSize: 57 })
        readonly property font displayMedium: Qt.font({ family: Theme.headingFont, pixelSize: 45 })
        readonly property font displaySmall: Qt.font({ family: Theme.headingFont, pixelSize: 36 })
        readonly property font headlineLarge: Qt.font({ family: Theme.headingFont, pixelSize: 26 })
        readonly property font headlineMedium: Qt.font({ family: Theme.headingFont, pixelSize: 22 })
        readonly property font headlineSmall: Qt.font({ family: Theme.headingFont, pixelSize: 18 })
        readonly property font titleLarge: Qt.font({ family: Theme.headingFont, pixelSize: 15, weight: Font.DemiBold })
        readonly property font titleMedium: Qt.font({ family: Theme.bodyFont, pixelSize: 13, weight: Font.DemiBold })
        readonly property font titleSmall: Qt.font({ family: Theme.bodyFont, pixelSize: 12, weight: Font.DemiBold })
        readonly property font bodyLarge: Qt.font({ family: Theme.bodyFont, pixelSize: 13 })
        readonly property font bodyMedium: Qt.font({ family: Theme.bodyFont, pixelSize: 13 })
        readonly property font bodySmall: Qt.font({ family: Theme.bodyFont, pixelSize: 11 })
        readonly property font labelLarge: Qt.font({ family: Theme.bodyFont, pixelSize: 13, weight: Font.DemiBold })
        readonly property font labelMedium: Qt.font({ family: Theme.bodyFont, pixelSize: 11 })
        readonly property font labelSmall: Qt.font({ family: Theme.bodyFont, pixelSize: 11 })
    }

    // Figures that line up in columns in the body family.
    readonly property string tabularFont: Theme.tabularFont

    // Feedback overlays of pressable controls, over their own background.
    readonly property real hoverOpacity: 0.04
    readonly property real pressOpacity: 0.06
    readonly property real focusOpacity: 0.12

    // `c` at opacity `a`.
    function alpha(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a)
    }

    // The one way to wait for what a page or a sheet closes with:
    //
    //     Kit.awaitResult(function (settle, fail) {
    //         const sheet = open(component)
    //         sheet.finished.connect(settle)
    //     }).then(function (value) { ... })
    //
    // `show(settle, fail)` shows it and calls settle(value) once it has gone
    // (undefined when it went without a value), or fail(error) when it could
    // not be shown; the promise takes the first of these and ignores the
    // rest. A show that throws fails with what it threw.
    function awaitResult(show) {
        return new Promise(function (resolve, reject) {
            let settled = false
            const settle = function (value) {
                if (settled)
                    return
                settled = true
                resolve(value)
            }
            const fail = function (error) {
                if (settled)
                    return
                settled = true
                reject(error)
            }
            try {
                show(settle, fail)
            } catch (e) {
                fail(e)
            }
        })
    }

    // A callback-taking call of the state bridge as a Promise:
    //
    //     Kit.promised(Accounts.remove, id).then(function (value) { ... },
    //                                            function (result) { result.error })
    //
    // `fn(args..., callback)` calls back once with {ok, value, error}; the
    // promise resolves with `value`, or rejects with the whole result (its
    // error text and any extra fields, such as inUse).
    function promised(fn) {
        const args = Array.prototype.slice.call(arguments, 1)
        return awaitResult(function (settle, fail) {
            args.push(function (result) {
                if (result && result.ok)
                    settle(result.value)
                else
                    fail(result || { ok: false, error: "" })
            })
            try {
                fn.apply(null, args)
            } catch (e) {
                fail({ ok: false, error: String(e) })
            }
        })
    }

    // The confirmation of a destructive action: a sheet with the title, the
    // body and, stacked, Cancel above the destructive button labelled
    // `confirmLabel`. Resolves true only for that button; Cancel, a scrim
    // tap and Escape give false.
    function confirmDelete(title, body, confirmLabel, options) {
        const opts = Object.assign({ scrimHeight: 240, dismissible: true }, options || {})
        return Sheets.open(_flows.confirm(), { title: title, body: body, confirmLabel: confirmLabel }, opts)
            .then(function (value) { return value === true })
    }

    // The flows that need the catalogue or the state bridge, built on
    // first use (the kit itself loads without either).
    readonly property Flows _flows: Flows {}
    component Flows: QtObject {
        property Component _confirm: null

        function confirm() {
            if (!_confirm)
                _confirm = Qt.createComponent(Qt.resolvedUrl("sheets/ConfirmDeleteSheet.qml"))
            return _confirm
        }
    }
}
