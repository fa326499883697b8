import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// Stand-in for onboarding: its get-started action alone.
Rectangle {
    id: onboarding
    objectName: "onboardingScreen"

    property Palette colors: NativeColors.current

    signal getStarted

    color: colors.canvasBase

    TextButton {
        objectName: "onboarding-get-started"
        anchors.centerIn: parent
        colors: onboarding.colors
        text: L10n.getStartedAction
        onClicked: onboarding.getStarted()
    }
}
