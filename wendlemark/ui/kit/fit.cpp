/*
 * Keeps an item's cut-or-whole marks, signalling only real changes, and names the kinds.
 */
#include "ui/kit/fit.h"

namespace wendlemark {

void FitAttached::setElides(int kind) {
    if (kind == elides_)
        return;
    elides_ = kind;
    emit elidesChanged();
}

void FitAttached::setWhole(bool whole) {
    if (whole == whole_)
        return;
    whole_ = whole;
    emit wholeChanged();
}

QString Fit::nameOf(int kind) {
    switch (static_cast<Elides>(kind)) {
        case Never:
            return {};
        case Path:
            return QStringLiteral("path");
        case Name:
            return QStringLiteral("name");
        case Route:
            return QStringLiteral("route");
        case Detail:
            return QStringLiteral("detail");
    }
    // The property is a plain int, so a number outside the enum can arrive: 7 matches no case and
    // ends here.
    return QStringLiteral("unknown");
}

FitAttached* Fit::qmlAttachedProperties(QObject* owner) {
    // The owner is the parent and deletes this with itself.
    return new FitAttached(owner);
}

}  // namespace wendlemark
