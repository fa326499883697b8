pragma Singleton
import QtQuick

// How often the home screen opened each form, and whether it opens the
// sheets at all: tests of the frame count the openings without sheets.
QtObject {
    property int accountFormOpens: 0
    property int pairingFormOpens: 0
    property bool opensSheets: true
}
