import QtQuick
import Wendlemark.Kit
import Wendlemark.State

// The build label ("Wendlemark 2.0.1 (15) · release") as a foot note at
// 12; empty while it loads or when reading it failed.
FootNote {
    id: line
    objectName: "settings-build-line"

    property string label: ""

    size: 12
    text: label

    Component.onCompleted: {
        App.buildLabel(function (result) {
            // The line may be gone by now (the layout changed meanwhile).
            if (line && result.ok)
                line.label = result.value
        })
    }
}
