pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit

// What the truncation check counts as cut, on small scenes of its own.
Item {
    id: container
    width: 400
    height: 300

    Component {
        id: fits
        Item {
            Text { text: "Keep mine" }
        }
    }
    Component {
        id: labelPastItsButton
        Item {
            // A fixed-width button whose label is drawn past it: Qt reports
            // nothing.
            Button {
                width: 60
                contentItem: Text { text: "Оставить мою версию"; horizontalAlignment: Text.AlignHCenter }
            }
        }
    }
    Component {
        id: elided
        Item {
            Text { width: 60; text: "Jetzt synchronisieren"; elide: Text.ElideRight }
        }
    }
    Component {
        id: elidedByDesign
        Item {
            Text {
                width: 60
                text: "/home/mara/Pictures/Photography"
                elide: Text.ElideMiddle
                Fit.elides: Fit.Path
            }
        }
    }
    Component {
        id: byDesignClippedMidWord
        Item {
            Item {
                width: 50
                height: 40
                clip: true
                Text { text: "Documents"; Fit.elides: Fit.Name }
            }
        }
    }
    Component {
        id: byDesignPastItsBox
        Item {
            Text { width: 40; text: "Handbook"; Fit.elides: Fit.Name }
        }
    }
    Component {
        id: cutAfterItsLines
        Item {
            Text {
                width: 60
                text: "Erfordert Aufmerksamkeit sofort"
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
    Component {
        id: clipped
        Item {
            Item {
                width: 50
                height: 40
                clip: true
                Text { text: "Zuletzt synchronisiert" }
            }
        }
    }
    Component {
        id: pastTheWindow
        Item {
            Text { x: container.width - 20; text: "nächster Lauf in 1 Std." }
        }
    }
    Component {
        id: scrolledAway
        Item {
            // Below the view of a list that scrolls: the user scrolls to
            // it, and it is measured as it will show then.
            Flickable {
                width: 200
                height: 40
                clip: true
                contentHeight: 400
                Text { y: 30; text: "half in view" }
                Text { y: 200; text: "out of view" }
            }
        }
    }
    Component {
        id: notShown
        Item {
            Text { width: 10; text: "hidden"; elide: Text.ElideRight; visible: false }
            Text { width: 10; text: "transparent"; elide: Text.ElideRight; opacity: 0 }
        }
    }
    Component {
        id: bars
        Item {
            width: 200
            ProgressLine { width: 120; value: 0.4 }
            ProgressLine { y: 10; width: 0; value: 0.4 }
        }
    }

    TestCase {
        name: "FitCheck"
        when: windowShown

        function findingsOf(component) {
            const scene = createTemporaryObject(component, container,
                                                { width: container.width, height: container.height })
            verify(scene !== null)
            Harness.waitForFrame(scene)
            return FitCheck.findings(scene)
        }

        function test_whatIsCut_data() {
            return [
                { tag: "a text with room", scene: fits, cut: "", texts: 1 },
                { tag: "a label drawn past its fixed-width button", scene: labelPastItsButton,
                  cut: "wider than its box", texts: 1 },
                { tag: "an elided label", scene: elided, cut: "elided", texts: 1 },
                { tag: "a path that may be cut by design", scene: elidedByDesign, cut: "", texts: 0,
                  byDesign: "path" },
                { tag: "a name that may be cut, clipped mid-word", scene: byDesignClippedMidWord,
                  cut: "cut off by the edge", texts: 0, byDesign: "name" },
                { tag: "a name that may be cut, drawn past its box", scene: byDesignPastItsBox,
                  cut: "wider than its box", texts: 0, byDesign: "name" },
                { tag: "a status cut after its lines", scene: cutAfterItsLines,
                  cut: "cut after 2 lines", texts: 1 },
                { tag: "a text under a narrower clip", scene: clipped, cut: "cut off by the edge",
                  texts: 1 },
                { tag: "a text past the window's edge", scene: pastTheWindow,
                  cut: "cut off by the edge of the window", texts: 1 },
                { tag: "texts scrolled out of a list's view", scene: scrolledAway, cut: "", texts: 2 },
                { tag: "texts not shown", scene: notShown, cut: "", texts: 0 },
            ]
        }

        function test_whatIsCut(data) {
            const found = findingsOf(data.scene)
            if (data.cut === "")
                compare(found.cuts, [])
            else {
                compare(found.cuts.length, 1, found.cuts.join("\n"))
                verify(found.cuts[0].indexOf(data.cut) >= 0, found.cuts[0])
            }
            compare(found.texts, data.texts)
            if (data.byDesign)
                verify(found.byDesign.length === 1 && found.byDesign[0].indexOf(data.byDesign + ": ") === 0,
                       found.byDesign.join("; "))
        }

        function test_aBarOfARunsBytesIsMeasuredAndCutWithoutRoom() {
            const found = findingsOf(bars)
            compare(found.bars, 2)
            compare(found.cuts.length, 1, found.cuts.join("\n"))
            verify(found.cuts[0].indexOf("bar given no room") >= 0, found.cuts[0])
        }
    }
}
