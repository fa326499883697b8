import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The activity section before any run.
EmptyState {
    objectName: "activity-empty"
    icon: "schedule"
    title: L10n.nothingRunTitle
    body: L10n.nothingRunBody
}
