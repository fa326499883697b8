import QtQuick

// The space between two fields of a form.
Item {
    width: 1
    implicitHeight: 14
    height: 14
}
