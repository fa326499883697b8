pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQml.Models
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The pushed page on which the user edits one pairing's filter rules
// (pushed with `pairingId`). It keeps no copy of the rules: `stored` is the
// pairing's object of the state (its list model `rules`,
// `replaceRules(records)`, `reorderRules(ids)`), every change is written at
// once through it, and the page redraws from what it re-reads.
Rectangle {
    id: manager

    property Palette colors: NativeColors.current
    property string pairingId
    property PairingObject stored: Pairings.of(pairingId)
    // Pops the page; by default off the stack that shows it.
    property var backAction: function () {
        if (manager.StackView.view)
            manager.StackView.view.pop()
    }
    // What a gesture that the core refused says; the list keeps showing
    // what is stored.
    property var messenger: Messenger

    // The rows as drawn; null once the pairing is gone.
    readonly property FilterRulesModel shown: stored ? stored.rules : null
    readonly property int ruleCount: shown ? shown.count : 0
    // A row is held and dragged: the list stays still under it.
    property bool rowDragging: false
    // The rule whose menu is open ("" when none): its row stays marked.
    readonly property string menuRuleId: rowMenu.visible ? rowMenu.ruleId : ""

    color: colors.canvasBase

    function _report(result) {
        if (!result || result.ok)
            return true
        const first = String(result.error || "").split("\n")[0]
        messenger.show(L10n.saveFailedMessage(first))
        return false
    }
    // Sends a new list formed from the list shown.
    function _replace(formed) {
        if (_report(formed))
            _report(stored.replaceRules(formed.value))
    }
    function move(from, to) {
        if (from === to)
            return
        const ids = FilterRuleEdits.move(shown, from, to)
        if (_report(ids))
            _report(stored.reorderRules(ids.value))
    }
    function removeAt(index) {
        _replace(FilterRuleEdits.removeAt(shown, pairingId, index))
    }
    function _indexOf(id) {
        return shown ? shown.indexOf(id) : -1
    }
    // Every deletion is confirmed first; resolves whether the rule went.
    // The rule is found again by its id when the answer comes. The focus,
    // when its row had it, goes to the row that takes its place.
    function askToRemove(id) {
        const at = _indexOf(id)
        if (at < 0)
            return Promise.resolve(false)
        const rule = shown.ruleAt(at)
        const text = FilterRuleText.head(L10n, rule) + rule.pattern
        return Kit.confirmDelete(L10n.deleteRuleTitle, L10n.deleteRuleBody(text),
                                 L10n.deleteRuleAction, { context: manager })
            .then(function (yes) {
                const now = _indexOf(id)
                if (!yes || now < 0)
                    return false
                const row = findRow(id)
                const focused = !!row && row.focused
                const keyboard = !!row && row.keyboardFocus
                removeAt(now)
                if (focused && ruleCount > 0)
                    focusRow(Math.min(now, ruleCount - 1), keyboard)
                return _indexOf(id) < 0
            })
    }
    // Puts the focus on the row at `index`, scrolled into sight; nothing
    // past either end.
    function focusRow(index, keyboard) {
        if (index < 0 || index >= ruleCount)
            return
        rulesList.positionViewAtIndex(index, ListView.Contain)
        const row = rulesList.itemAtIndex(index) as FilterRuleDelegate
        if (row)
            row.takeFocus(keyboard === undefined ? true : keyboard)
    }
    // The menu of `row` at (x, y) in it: Edit and Delete of its rule.
    function openRowMenu(row, x, y) {
        const id = row.ruleId
        const keyboard = row.keyboardFocus
        rowMenu.ruleId = id
        rowMenu.restoreFocus = function () {
            const again = findRow(id)
            if (again)
                again.takeFocus(keyboard)
        }
        rowMenu.editAction = function () {
            const at = _indexOf(id)
            if (at >= 0)
                editAt(at)
        }
        rowMenu.deleteAction = function () { askToRemove(id) }
        rowMenu.popup(row, x, y)
    }
    function setEnabledAt(index, on) {
        _replace(FilterRuleEdits.setEnabledAt(shown, pairingId, index, on))
    }
    function editAt(index) {
        const id = shown.idAt(index)
        _openForm(shown.ruleAt(index)).then(function (rule) {
            // The rule is found again by its id: the list may have changed
            // while the form was open (a rule that is gone stays gone).
            const at = _indexOf(id)
            if (rule !== undefined && at >= 0)
                _replace(FilterRuleEdits.replaceAt(shown, pairingId, at, rule))
        })
    }
    function addRule() {
        _openForm(undefined).then(function (rule) {
            if (rule !== undefined)
                _replace(FilterRuleEdits.append(shown, pairingId, [rule]))
        })
    }
    function addPreset() {
        Sheets.open(presetsSheet, {}, { scrimHeight: 158, context: manager }).then(function (list) {
            if (list !== undefined)
                _replace(FilterRuleEdits.append(shown, pairingId, list))
        })
    }

    // The rule form; its promise gives the saved rule, or undefined.
    function _openForm(edit) {
        return Sheets.open(ruleForm, { edit: edit }, { scrimHeight: 126, context: manager })
    }

    // The row of a rule id, while it is built.
    function findRow(id) {
        const items = rulesList.contentItem.children
        for (let i = 0; i < items.length; ++i) {
            if (items[i].objectName === "rule-row-" + id)
                return items[i]
        }
        return null
    }

    RowMenuPopup {
        id: rowMenu
        property string ruleId
        objectName: "rule-menu"
        colors: manager.colors
    }

    Component {
        id: ruleForm
        FilterRuleFormSheet {}
    }
    Component {
        id: presetsSheet
        FilterPresetsSheet {}
    }

    Column {
        id: head
        width: parent.width
        Item { width: 1; height: 12 }
        ScreenHeader {
            width: parent.width
            colors: manager.colors
            title: L10n.filtersTitle
            titleSize: 32
            subtitle: L10n.filtersOrderHelp
            backAction: manager.backAction
        }
        ActionStrip {
            width: parent.width
            colors: manager.colors
            actions: [{ icon: "add", label: L10n.addRuleAction, controlKey: "add-rule",
                        tapAction: function () { manager.addRule() } },
                      { label: L10n.presetsAction, secondary: true, controlKey: "rule-presets",
                        tapAction: function () { manager.addPreset() } }]
        }
    }

    Text {
        objectName: "no-filters"
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        x: 20
        width: parent.width - 40
        visible: manager.ruleCount === 0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        color: manager.colors.inkMuted
        text: L10n.noFiltersMessage
    }

    // The page's scroll view: summary and hairline above the rows, the
    // reorder help below, so that only the rows in sight are built.
    ListView {
        id: rulesList
        objectName: "filter-rules"
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        visible: manager.ruleCount > 0
        interactive: !manager.rowDragging
        boundsBehavior: Flickable.StopAtBounds
        model: delegateModel

        // Built from their files: a component of this file could not be
        // built as a list's header or footer in Qt 6.4.
        header: Qt.createComponent(Qt.resolvedUrl("FilterRulesHeader.qml"))
        footer: Qt.createComponent(Qt.resolvedUrl("FilterRulesFooter.qml"))

        displaced: Transition {
            NumberAnimation { properties: "y"; duration: Theme.motion ? 150 : 0 }
        }
    }

    DelegateModel {
        id: delegateModel
        model: manager.shown
        delegate: FilterRuleDelegate {
            id: row
            width: rulesList.width
            colors: manager.colors
            view: rulesList
            visualModel: delegateModel
            marked: manager.menuRuleId === row.ruleId
            onReorderingChanged: manager.rowDragging = row.reordering
            onEditRequested: manager.editAt(row.index)
            onDeleteRequested: {
                const life = row.life
                manager.askToRemove(row.ruleId).then(function (gone) {
                    if (!gone && life.alive)
                        row.springBack()
                })
            }
            onEnabledRequested: function (on) { manager.setEnabledAt(row.index, on) }
            onFocusRequested: function (at) { manager.focusRow(at) }
            onMenuRequested: function (x, y) { manager.openRowMenu(row, x, y) }
            onMoveRequested: function (from, to) { manager.move(from, to) }
        }
    }
}
