import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The window's content once onboarding is done: the four sections, with a
// sidebar from 640 of width on, else a tab bar along the bottom. Each
// section's view is made on its first visit and kept, with its offset; the
// theme and the language re-bind them, never re-create them.
Rectangle {
    id: home
    objectName: "homeScreen"

    property Palette colors: NativeColors.current
    // The section shown first: "pairings", "accounts", "activity" or
    // "settings". Read once; a later change does not move the screen.
    property string initialSection: "pairings"
    // Opens the account form once, right after the first frame.
    property bool openAddAccount: false

    readonly property var sections: ["pairings", "accounts", "activity", "settings"]
    property string section: ""
    // A width that is not a number gives the compact layout too.
    readonly property bool compact: !(width >= 640)
    readonly property var sectionItems: [
        { section: "pairings", icon: "sync", label: L10n.pairingsTitle },
        { section: "accounts", icon: "cloud", label: L10n.accountsTitle },
        { section: "activity", icon: "schedule", label: L10n.activityTitle },
        { section: "settings", icon: "settings", label: L10n.settingsTitle },
    ]
    readonly property var scrollControllers: ({
        pairings: pairingsScroll,
        accounts: accountsScroll,
        activity: activityScroll,
        settings: settingsScroll,
    })
    property bool addAccountPending: false
    // The sections shown so far: their views stay.
    property var visited: []

    onSectionChanged: {
        if (section !== "" && visited.indexOf(section) < 0)
            visited = visited.concat([section])
    }

    color: colors.canvasBase

    // The sidebar's choice: the section, nothing more.
    function choose(name) {
        if (sections.indexOf(name) >= 0)
            section = name
    }

    // The compact tabs' choice: a re-tap of the current tab scrolls its list
    // to the top and does nothing else.
    function select(name) {
        if (name === section)
            scrollControllers[name].scrollToTop()
        else
            choose(name)
    }

    function showNewPairing() {
        forms.showPairingForm(home)
    }

    // The account form (for a new account, or to edit `account`) and the
    // pairing form for a new pairing, as sheets over the calling item.
    readonly property FormOpeners forms: FormOpeners {}
    component FormOpeners: QtObject {
        function showAccountForm(context, account) {
            HomeForms.accountFormOpens += 1
            return HomeForms.opensSheets ? Forms.showAccountForm(context, account)
                                         : Promise.resolve(undefined)
        }
        function showPairingForm(context) {
            HomeForms.pairingFormOpens += 1
            return HomeForms.opensSheets ? Forms.showPairingForm(context)
                                         : Promise.resolve(undefined)
        }
    }

    Component.onCompleted: {
        section = sections.indexOf(initialSection) >= 0 ? initialSection : "pairings"
        addAccountPending = openAddAccount
    }

    // After the first frame, and only while the screen is still shown.
    Connections {
        target: home.Window.window
        enabled: home.addAccountPending
        function onFrameSwapped() {
            home.addAccountPending = false
            if (home.visible && home.Window.window !== null)
                home.forms.showAccountForm(home)
        }
    }

    HomeScrollController { id: pairingsScroll }
    HomeScrollController { id: accountsScroll }
    HomeScrollController { id: activityScroll }
    HomeScrollController { id: settingsScroll }

    // Made for the desktop layout only, not kept hidden behind the tabs.
    Loader {
        id: sidebar
        active: !home.compact
        width: 212
        height: parent.height
        // Built from its file, as the sections are; its bindings are given
        // with it.
        Component.onCompleted: setSource(Qt.resolvedUrl("HomeSidebar.qml"), {
            objectName: "home-sidebar",
            height: Qt.binding(function () { return home.height }),
            colors: Qt.binding(function () { return home.colors }),
            items: Qt.binding(function () { return home.sectionItems }),
            section: Qt.binding(function () { return home.section }),
            pairingCount: Qt.binding(function () { return PairingsModel.count }),
            selectAction: home.choose,
            newPairingAction: home.showNewPairing
        })
    }
    Rectangle {
        visible: !home.compact
        x: sidebar.width
        width: 1
        height: parent.height
        color: home.colors.hairline
    }

    StackLayout {
        id: stack
        objectName: "home-sections"
        x: home.compact ? 0 : sidebar.width + 1
        width: home.width - x
        height: home.height - (home.compact ? tabBar.height : 0)
        currentIndex: home.sections.indexOf(home.section)

        Loader {
            objectName: "home-section-pairings"
            active: home.visited.indexOf("pairings") >= 0
            // Built inline: made from its file through setSource, the
            // table's two-line statuses came out a few pixels low in some
            // renders. What it takes of the home screen is handed to it as
            // soon as it is made, before its first frame (the component
            // cannot name the home screen: Qt 6.4's Loader refuses bound
            // components).
            sourceComponent: PairingsView {}
            onLoaded: {
                const view = item as PairingsView
                view.colors = Qt.binding(function () { return home.colors })
                view.scrollController = pairingsScroll
                view.newPairingAction = home.showNewPairing
            }
        }
        // The other sections are made from their files on their first
        // visit, so that nothing of them is compiled for the first frame.
        Loader {
            objectName: "home-section-accounts"
            readonly property bool wanted: home.visited.indexOf("accounts") >= 0
            onWantedChanged: setSource(Qt.resolvedUrl("AccountsView.qml"), {
                colors: Qt.binding(function () { return home.colors }),
                forms: home.forms,
                scrollController: accountsScroll
            })
        }
        Loader {
            objectName: "home-section-activity"
            readonly property bool wanted: home.visited.indexOf("activity") >= 0
            onWantedChanged: setSource(Qt.resolvedUrl("ActivityView.qml"), {
                colors: Qt.binding(function () { return home.colors }),
                clock: function () { return App.now() },
                scrollController: activityScroll
            })
        }
        Loader {
            objectName: "home-section-settings"
            readonly property bool wanted: home.visited.indexOf("settings") >= 0
            onWantedChanged: setSource(Qt.resolvedUrl("../settings/SettingsView.qml"), {
                colors: Qt.binding(function () { return home.colors }),
                scrollController: settingsScroll
            })
        }
    }

    // Made for the compact layout only, like the sidebar for the desktop.
    Loader {
        id: tabBar
        active: home.compact
        y: home.height - height
        width: home.width
        Component.onCompleted: setSource(Qt.resolvedUrl("HomeTabBar.qml"), { home: home })
    }
    // Messages stand above the tab bar rather than over it.
    Binding {
        target: Messenger
        property: "bottomBar"
        value: tabBar.height
        when: tabBar.active && home.visible
    }
    // A Binding does not give its target back when it goes.
    Component.onDestruction: Messenger.bottomBar = 0
}
