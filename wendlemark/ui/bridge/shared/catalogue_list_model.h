// A list model whose rows are texts of the catalogue: it rebuilds them when
// the catalogue (the L10n singleton, an L10nCell) is set or its language
// changes, and hands out one row as a map of its role names.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>

namespace wendlemark {

class L10nCell;

class CatalogueListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    QObject* catalogue() const;
    void setCatalogue(QObject* catalogue);

    // One row as a map of its role names (tests, benchmarks).
    Q_INVOKABLE QVariantMap row(int index) const;

signals:
    void catalogueChanged();

protected:
    // The catalogue set, or null.
    const L10nCell* cell() const;
    virtual void rebuild() = 0;

private:
    QPointer<L10nCell> catalogue_;
    QMetaObject::Connection catalogueConnection_;
};

}  // namespace wendlemark
