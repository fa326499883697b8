#include "ui/bridge/shared/catalogue_list_model.h"

#include "state/l10n_cell.h"

namespace wendlemark {

QObject* CatalogueListModel::catalogue() const {
    return catalogue_.cell();
}

void CatalogueListModel::setCatalogue(QObject* catalogue) {
    if (!catalogue_.follow(catalogue, this, [this] { rebuild(); }))
        return;
    emit catalogueChanged();
    rebuild();
}

const L10nCell* CatalogueListModel::cell() const {
    return catalogue_.cell();
}

QVariantMap CatalogueListModel::row(int index) const {
    QVariantMap out;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(this->index(index), it.key()));
    return out;
}

}  // namespace wendlemark
