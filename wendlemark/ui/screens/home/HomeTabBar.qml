import QtQuick
import Wendlemark.Kit
import Wendlemark.Screens

// The home screen's tab bar of the compact layout.
AppTabBar {
    id: bar

    required property HomeScreen home

    objectName: "home-tab-bar"
    colors: home.colors
    items: home.sectionItems
    currentIndex: home.sections.indexOf(home.section)
    selectAction: function (index) { bar.home.select(bar.home.sections[index]) }
}
