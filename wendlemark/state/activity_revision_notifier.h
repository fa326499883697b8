// A counter that the activity views follow: every refresh tells them that
// the activity table changed in a way no pairing's status announces (a
// setup replacement, a conflict resolution's record).
#pragma once

#include <QObject>
#include <QtGlobal>

namespace wendlemark {

// Main thread only. Starts at 0.
class ActivityRevisionNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 state READ state NOTIFY changed)

public:
    explicit ActivityRevisionNotifier(QObject* parent = nullptr) : QObject(parent) {}

    qint64 state() const noexcept { return state_; }

    // The state rises by exactly 1; answers the state before.
    qint64 refresh() {
        const qint64 previous = state_++;
        emit changed(state_);
        return previous;
    }

signals:
    void changed(qint64 revision);

private:
    qint64 state_ = 0;
};

}  // namespace wendlemark
