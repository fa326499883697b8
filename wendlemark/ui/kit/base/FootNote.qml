import QtQuick
import Wendlemark.Kit

// A note under a section, in the prose style inside its padding.
ProseText {
    width: parent ? parent.width : 0
}
