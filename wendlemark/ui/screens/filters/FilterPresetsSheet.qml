pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The presets sheet: one row per preset; a tap closes it with the preset's
// rules (a list of rule maps), Cancel with undefined.
SheetScaffold {
    id: presets

    title: L10n.filterPresetsTitle
    actions: [{ label: L10n.cancelAction, style: SheetActionStyle.outlined, flex: 1,
                key: "presets-cancel", onPressed: function () { presets.sheet.close(undefined) } }]

    // A preset's label; a name outside the known ones is shown unchanged.
    function label(name) {
        switch (name) {
        case "Hidden files": return L10n.presetHiddenFiles
        case "Temporary files": return L10n.presetTemporaryFiles
        case "System files": return L10n.presetSystemFiles
        case "Git repositories": return L10n.presetGitRepositories
        case "Recycle bin": return L10n.presetRecycleBin
        }
        return name
    }

    SheetSection {
        flush: true
        Repeater {
            model: FilterRuleEdits.presets()
            HairlineRow {
                id: presetRow
                required property var modelData
                objectName: "preset-" + modelData.name
                colors: presets.colors
                minHeight: 44
                leftPadding: 20
                rightPadding: 20
                topPadding: 10
                bottomPadding: 10
                semanticLabel: presets.label(modelData.name)
                keyboardReach: true
                tapAction: function () { presets.sheet.close(presetRow.modelData.rules) }
                Row {
                    width: presetRow.width - presetRow.leftPadding - presetRow.rightPadding
                    spacing: 12
                    Column {
                        width: parent.width - 18 - parent.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            font.family: Theme.bodyFont
                            font.pointSize: KitLayout.points(15)
                            font.weight: Font.DemiBold
                            color: presets.colors.ink
                            text: presets.label(presetRow.modelData.name)
                        }
                        MonoText {
                            width: parent.width
                            colors: presets.colors
                            size: 11.5
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                            Fit.elides: Fit.Path
                            text: presetRow.modelData.rules.map(function (r) { return r.pattern }).join(" · ")
                        }
                    }
                    Chevron {
                        anchors.verticalCenter: parent.verticalCenter
                        colors: presets.colors
                    }
                }
            }
        }
    }
    Item {
        implicitHeight: help.implicitHeight + 28
        FootNote {
            id: help
            x: 20
            y: 14
            width: parent.width - 40
            colors: presets.colors
            size: 12
            text: L10n.filterPresetHelp
        }
    }
}
