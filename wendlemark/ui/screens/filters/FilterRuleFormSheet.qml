import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The sheet in which the user writes one filter rule (`edit`: the
// filterRule being edited, or undefined for a new one). It stores nothing: the sheet
// closes with the saved rule map, or undefined when cancelled. The rule is
// built by the engine's validating constructor; a refusal keeps the sheet
// open with its message, which stays until the next save attempt.
SheetScaffold {
    id: form

    property var edit: undefined
    // The clock of the picker's first page (the root's, so tests can set it).
    property var now: function () { return App.now() }

    readonly property var first: FilterRuleForm.initialState(edit)
    property string action: first.action
    property string target: first.target
    property var afterMs: first.afterMs
    property var beforeMs: first.beforeMs
    property bool advanced: first.advanced
    property string error: ""
    // The catalogue key of `error` ("" for none or a text of its own).
    property string errorKey: ""
    readonly property bool conditionsAllowed: target !== "folders"
    readonly property alias pattern: patternField.text
    // Return in a field saves, as the save button does.
    submitsOnEnter: true
    holdsChanges: action !== first.action || target !== first.target
                  || patternField.text !== first.pattern || advanced !== first.advanced
                  || minField.text !== first.minSize || maxField.text !== first.maxSize
                  || afterMs !== first.afterMs || beforeMs !== first.beforeMs

    // The sheet focuses its content; the pattern takes it from there.
    onActiveFocusChanged: if (activeFocus) patternField.forceActiveFocus()

    title: edit === undefined ? L10n.newFilterRuleTitle : L10n.editFilterRuleTitle
    actions: [{ label: L10n.cancelAction, style: SheetActionStyle.outlined, flex: 1,
                key: "rule-cancel", onPressed: function () { form.sheet.close(undefined) } },
              { label: L10n.saveRuleAction, style: SheetActionStyle.filled, flex: 1.4,
                key: "rule-save", onPressed: function () { form.submit() } }]

    function submit() {
        const result = FilterRuleForm.submit({
            action: action, target: target, pattern: patternField.text,
            minSize: minField.text, maxSize: maxField.text,
            afterMs: afterMs, beforeMs: beforeMs, enabled: first.enabled })
        if (result.ok) {
            error = ""
            errorKey = ""
            form.sheet.close(result.value)
            return
        }
        // A catalogue key for the refusals of the table; any other failure
        // as its own text.
        const known = L10n[result.error] !== undefined
        error = known ? L10n[result.error] : result.error
        errorKey = known ? result.error : ""
    }
    // The pattern's message goes once the pattern typed is a valid one,
    // before the next Save.
    function recheckPattern() {
        if (errorKey !== "filterPatternRequired" && errorKey !== "invalidGlobError")
            return
        const result = FilterRuleForm.submit({
            action: action, target: target, pattern: patternField.text,
            minSize: "", maxSize: "", afterMs: null, beforeMs: null, enabled: first.enabled })
        if (result.ok) {
            error = ""
            errorKey = ""
        }
    }
    function pickDate(after) {
        datePicker.after = after
        // Qt 6.4's QML has no function-typed properties, so the action is a var.
        datePicker.startMs = FilterRuleForm.pickerStart(after ? afterMs : beforeMs, now()) // qmllint disable type
        datePicker.showStart()
        datePicker.open()
        return datePicker
    }

    FilterDatePicker {
        id: datePicker
        colors: form.colors
        onPicked: function (ms) {
            if (after)
                form.afterMs = ms
            else
                form.beforeMs = ms
        }
    }

    SheetSection {
        title: L10n.actionSection
        SegmentedGrid {
            objectName: "rule-action"
            items: [{ value: "exclude", label: L10n.excludeAction },
                    { value: "include", label: L10n.includeAction }]
            selected: form.action
            cellHeight: 44
            labelSize: 13
            changeAction: function (value) { form.action = value }
        }
    }
    SheetSection {
        title: L10n.appliesToSection
        SegmentedGrid {
            objectName: "rule-target"
            items: [{ value: "files", label: L10n.filesLabel },
                    { value: "folders", label: L10n.foldersLabel },
                    { value: "both", label: L10n.bothLabel }]
            selected: form.target
            cellHeight: 44
            labelSize: 13
            changeAction: function (value) { form.target = value }
        }
    }
    SheetSection {
        title: L10n.patternSection
        KitTextField {
            id: patternField
            controlKey: "rule-pattern"
            text: form.first.pattern
            Accessible.name: L10n.patternSection
            onTextChanged: form.recheckPattern()
            focus: true
            font.family: Theme.monoFont
            font.pointSize: KitLayout.points(13)
            color: form.colors.ink
        }
        Item { width: 1; height: 8 }
        Text {
            wrapMode: Text.Wrap
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(11.5)
            color: form.colors.inkMuted
            text: L10n.globHelp
        }
        Item { width: 1; height: 16 }
        Rectangle {
            objectName: "rule-sentence-box"
            implicitHeight: sentence.implicitHeight + 28
            color: "transparent"
            border.width: 1
            border.color: form.colors.hairline
            Text {
                id: sentence
                objectName: "rule-sentence"
                x: 14
                y: 14
                width: parent.width - 28
                wrapMode: Text.Wrap
                textFormat: Text.RichText
                lineHeight: 1.5
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(13)
                color: form.colors.ink
                readonly property font patternFont: Qt.font({ family: Theme.monoFont,
                                                              pointSize: KitLayout.points(12.5) })
                text: (L10n.revision, FilterRuleText.sentence(L10n, form.action, form.target,
                                                              patternField.text, patternFont,
                                                              form.colors.accent))
            }
        }
    }
    SwitchRow {
        objectName: "rule-advanced"
        topLine: true
        colors: form.colors
        label: L10n.advancedConditions
        help: form.conditionsAllowed ? L10n.advancedConditionsHelp : L10n.folderConditionsUnavailable
        value: form.advanced && form.conditionsAllowed
        changeAction: form.conditionsAllowed ? function (on) { form.advanced = on } : null
    }
    // Hidden, not destroyed: what was typed or picked stays while the
    // switch is off or the rule is a folder rule.
    SheetSection {
        objectName: "rule-conditions"
        visible: form.advanced && form.conditionsAllowed
        height: visible ? implicitHeight : 0
        Row {
            spacing: 12
            readonly property real half: (width - spacing) / 2
            LabeledField {
                width: parent.half
                colors: form.colors
                label: L10n.minSizeField
                KitTextField {
                    id: minField
                    controlKey: "rule-min-size"
                    text: form.first.minSize
                    inputMethodHints: Qt.ImhPreferNumbers
                }
            }
            LabeledField {
                width: parent.half
                colors: form.colors
                label: L10n.maxSizeField
                KitTextField {
                    id: maxField
                    controlKey: "rule-max-size"
                    text: form.first.maxSize
                    inputMethodHints: Qt.ImhPreferNumbers
                }
            }
        }
        FieldGap {}
        Row {
            spacing: 10
            readonly property real half: (width - spacing) / 2
            BlockButton {
                width: parent.half
                height: 44
                colors: form.colors
                controlKey: "rule-after"
                label: form.afterMs === undefined ? L10n.modifiedAfterAction
                       : (L10n.revision, L10n.afterDateAction(FilterRuleForm.dateLabel(form.afterMs)))
                tapAction: function () { form.pickDate(true) }
            }
            BlockButton {
                width: parent.half
                height: 44
                colors: form.colors
                controlKey: "rule-before"
                label: form.beforeMs === undefined ? L10n.modifiedBeforeAction
                       : (L10n.revision, L10n.beforeDateAction(FilterRuleForm.dateLabel(form.beforeMs)))
                tapAction: function () { form.pickDate(false) }
            }
        }
    }
    Item {
        visible: form.error !== ""
        implicitHeight: visible ? errorText.implicitHeight + 24 : 0
        height: implicitHeight
        Text {
            id: errorText
            objectName: "rule-error"
            x: 20
            y: 12
            width: parent.width - 40
            wrapMode: Text.Wrap
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(12)
            lineHeight: 1.45
            color: form.colors.danger
            text: form.error
        }
    }
}
