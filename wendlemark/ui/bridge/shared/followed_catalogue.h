// The catalogue a bridge object is given as a QML property (the L10n
// singleton, an L10nCell): kept without owning it, and followed, so that the
// object redraws its texts when the language changes.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace wendlemark {

class L10nCell;

class FollowedCatalogue {
public:
    // The catalogue followed, or null.
    L10nCell* cell() const;

    // Follows `catalogue` from now on (anything but an L10nCell counts as
    // none) and calls `changed` in `receiver`'s context at each change of
    // its texts. False, and nothing done, when it is the one followed.
    bool follow(QObject* catalogue, QObject* receiver, std::function<void()> changed);

private:
    QPointer<L10nCell> cell_;
    QMetaObject::Connection connection_;
};

}  // namespace wendlemark
