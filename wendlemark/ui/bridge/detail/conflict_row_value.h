// One open conflict as the screens and the resolution controller pass it
// between them: a typed value over the record, copied when read. The id
// reads as a JavaScript number, the paths as texts; a default value is
// no conflict (id 0, both paths empty). The record stays whole inside, so
// that C++ readers take it without a conversion.
//
// QML knows it as the value type `conflictRow`; a list of rows is a QList
// of these, which QML reads as a sequence (`list<conflictRow>`).
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

#include "data/conflict_row.h"

namespace wendlemark {

class ConflictRowValue {
    Q_GADGET
    QML_VALUE_TYPE(conflictRow)
    // The row id in the conflicts table.
    Q_PROPERTY(double id READ id)
    // The file, which holds the remote version.
    Q_PROPERTY(QString relPath READ relPath)
    // The conflict copy a run put beside it.
    Q_PROPERTY(QString conflictRelPath READ conflictRelPath)

public:
    ConflictRowValue() = default;
    explicit ConflictRowValue(ConflictRow row) : row_(std::move(row)) {}

    const ConflictRow& row() const { return row_; }

    double id() const { return static_cast<double>(row_.id); }
    QString relPath() const { return QString::fromStdString(row_.relPath); }
    QString conflictRelPath() const { return QString::fromStdString(row_.conflictRelPath); }

    // A copy that stays as it is. In QML a value read from a property keeps
    // following that property (a card's row turns into whatever the card
    // shows next); what acts on a row later, after a confirmation, holds a
    // copy instead.
    Q_INVOKABLE wendlemark::ConflictRowValue copy() const { return *this; }

    static QList<ConflictRowValue> listOf(const std::vector<ConflictRow>& rows);
    static std::vector<ConflictRow> rowsOf(const QList<ConflictRowValue>& values);

private:
    ConflictRow row_;
};

}  // namespace wendlemark
