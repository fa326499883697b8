/*
 * Ties a derived list model to its catalogue: setting another one swaps the connection, emits and
 * rebuilds at once, and each later textsChanged rebuilds again.
 */
#include "ui/bridge/shared/catalogue_list_model.h"

#include "state/l10n_cell.h"

namespace wendlemark {

QObject* CatalogueListModel::catalogue() const {
    return catalogue_.data();
}

void CatalogueListModel::setCatalogue(QObject* catalogue) {
    // Anything but an L10nCell becomes null. Clearing a catalogue also rebuilds, so rebuild() has
    // to cope with a null cell().
    auto* cell = qobject_cast<L10nCell*>(catalogue);
    if (cell == catalogue_.data())
        return;
    disconnect(catalogueConnection_);
    catalogue_ = cell;
    if (cell != nullptr)
        catalogueConnection_ = connect(cell, &L10nCell::textsChanged, this, [this] { rebuild(); });
    emit catalogueChanged();
    rebuild();
}

const L10nCell* CatalogueListModel::cell() const {
    return catalogue_.data();
}

QVariantMap CatalogueListModel::row(int index) const {
    QVariantMap out;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(this->index(index), it.key()));
    return out;
}

}  // namespace wendlemark
