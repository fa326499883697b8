/*
 * Tracks one catalogue through a QPointer, which turns null when the cell is destroyed, and keeps
 * at most one connection to it.
 */
#include "ui/bridge/shared/followed_catalogue.h"

#include <utility>

#include "state/l10n_cell.h"

namespace wendlemark {

L10nCell* FollowedCatalogue::cell() const {
    return cell_.data();
}

bool FollowedCatalogue::follow(QObject* catalogue, QObject* receiver,
                               std::function<void()> changed) {
    auto* cell = qobject_cast<L10nCell*>(catalogue);
    if (cell == cell_.data())
        return false;
    // Dropped first, or the previous catalogue would go on calling its receiver after the switch.
    QObject::disconnect(connection_);
    cell_ = cell;
    if (cell != nullptr)
        connection_ = QObject::connect(cell, &L10nCell::textsChanged, receiver, std::move(changed));
    return true;
}

}  // namespace wendlemark
