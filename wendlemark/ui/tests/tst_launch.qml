import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens

Item {
    id: container
    width: 1080
    height: 700

    Item {
        id: smallPage
        width: 390
        height: 500
    }

    Component {
        id: launchApp
        LaunchApp {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "LaunchScreen"
        when: windowShown

        // One more frame once the last page is gone, so that the scene graph
        // lets go of its textures before the process ends.
        function cleanupTestCase() {
            container.opacity = 0.99
            Harness.waitForFrame(container)
        }

        function init() {
            failOnWarning(/./)
            Harness.reset()
            Harness.setMotion(false)
        }

        function pixel(item, x, y) {
            return Harness.pixel(item, x, y)
        }

        function test_emblemAndBackgroundInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }
        function test_emblemAndBackgroundInBothThemes(data) {
            Harness.setSystemDark(data.dark)
            const app = createTemporaryObject(launchApp, container, { version: "2.0.1" })
            Harness.waitForFrame(app)
            const image = app
            const palette = data.dark ? NativeColors.dark : NativeColors.light
            compare(NativeColors.current, palette)
            // The outer square's top edge, the same colour in both themes.
            compare(pixel(image, 150, 0), "#232325")
            compare(pixel(image, 0, 150), "#232325")
            // The cross through the centre of the 600 × 600 group.
            compare(pixel(image, 100, 299), "#232325")
            compare(pixel(image, 299, 100), "#232325")
            // Beside the emblem: the page alone.
            compare(pixel(image, 700, 350), String(palette.canvasBase))
            compare(pixel(image, 1000, 650), String(palette.canvasBase))
            // Inside the filled middle square the cross is covered.
            compare(pixel(image, 250, 299), String(palette.canvasBase))
            compare(pixel(image, 410, 410), String(palette.canvasBase))
            compare(findChild(app, "productName").color, palette.ink)
            compare(findChild(app, "versionLine").text, "2.0.1")
        }

        function test_groupIsCutToASmallerPage() {
            const app = createTemporaryObject(launchApp, smallPage)
            const emblem = findChild(app, "launchEmblem")
            compare(emblem.width, 390)
            compare(emblem.height, 500)
            compare(emblem.x, 0)
            compare(emblem.y, 0)
        }

        function test_noVersionLeavesTheLineEmpty() {
            const app = createTemporaryObject(launchApp, container)
            compare(findChild(app, "versionLine").text, "")
        }
    }
}
