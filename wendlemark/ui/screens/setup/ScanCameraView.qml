import QtQuick
import QtMultimedia
import Wendlemark.State

// The camera's picture, filling the frame and cropped where the proportions
// differ. Loaded by the scanner page only while the camera can be used, so
// that Qt Multimedia is loaded with the first scanner page; the camera
// starts when this view is first shown.
VideoOutput {
    id: view

    property CodeScanner scanner

    fillMode: VideoOutput.PreserveAspectCrop

    Component.onCompleted: {
        if (!scanner)
            return
        scanner.videoSink = view.videoSink
    }

    // After this view is in place: a camera that fails at once replaces it.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (view.scanner)
                view.scanner.start()
        }
    }
}
