import QtQuick
import QtTest
import Wendlemark.Harness

// Every state of every screenshot family, in the language the environment
// names (WENDLEMARK_FIT_LANGUAGE, one run per language), at the desktop and
// the compact width and at the smallest window the application allows:
// nothing that is meant to show whole is cut (FitCheck). WENDLEMARK_FIT_SCREENS, a list of family screens
// ("pairings,accounts"), measures only those.
// The kit's gallery is passed by: its demonstration texts are English in
// every language, some long on purpose to show how a component cuts them;
// the components are measured where the screens use them.
TestCase {
    name: "Fit"

    function test_everyStateShowsItsTextsWhole() {
        const language = Harness.environment("WENDLEMARK_FIT_LANGUAGE") || "en"
        const started = Date.now()
        const cuts = []
        const unsettled = []
        const byDesign = {}
        let states = 0
        let texts = 0
        let bars = 0
        const layouts = FitCheck.layouts()
        const only = (Harness.environment("WENDLEMARK_FIT_SCREENS") || "").split(",")
                     .filter(function (screen) { return screen !== "" })
        const families = FitCheck.families()
        verify(families.length > 0, "no screenshot families in the test binary")
        for (let f = 0; f < families.length; ++f) {
            const component = Qt.createComponent(families[f])
            verify(component.status === Component.Ready, component.errorString())
            const family = component.createObject(null)
            verify(family !== null, families[f])
            if (family.gallery || (only.length > 0 && only.indexOf(family.screen) < 0)) {
                family.destroy()
                continue
            }
            for (let s = 0; s < family.states.length; ++s) {
                for (let l = 0; l < layouts.length; ++l) {
                    const layout = layouts[l]
                    if (layout.compact && !FitCheck.hasCompact(family, family.states[s]))
                        continue
                    const state = family.screen + "-" + family.states[s] + " " + layout.name
                    const found = FitCheck.measure(family, family.states[s], language,
                                                   layout.width, layout.height)
                    verify(found.error === "", state + ": " + found.error)
                    ++states
                    texts += found.texts
                    bars += found.bars
                    if (!found.settled)
                        unsettled.push(state)
                    for (let c = 0; c < found.cuts.length; ++c)
                        cuts.push(language + " " + state + ": " + found.cuts[c])
                    for (let d = 0; d < found.byDesign.length; ++d)
                        byDesign[found.byDesign[d]] = true
                }
            }
            family.destroy()
        }
        console.log(language + ": " + states + " states, " + texts + " texts and " + bars
                    + " bars measured in " + (Date.now() - started) + " ms")
        console.log(language + ": may be cut by design: " + Object.keys(byDesign).sort().join("; "))
        if (unsettled.length > 0)
            console.log(language + ": still drawing at the limit: " + unsettled.join(", "))
        // The bar of a run's bytes is among what is measured.
        verify(bars > 0, "no progress bar measured")
        // One line each: a failure message would be cut short itself.
        for (let c = 0; c < cuts.length; ++c)
            console.warn(cuts[c])
        verify(cuts.length === 0, cuts.length + " cut (listed above), the first: " + cuts[0])
    }
}
