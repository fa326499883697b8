// Lets a run's moving progress reach the screen a few times a second, not
// at every event: a transfer reports each mebibyte it moves, and a bar
// redrawn that often costs more than it tells.
//
// Per key (a pairing id) it remembers the value it last let through and
// when. A new value passes at once when the interval since then has passed,
// when it goes back (a new run) or when there is none (no run); otherwise
// the value shown stays, and `retake` is called once the interval is over,
// so the owner reads again and the latest value shows. Values are fractions
// from 0 to 1, or kNone.
//
// Main thread only; real (monotonic) time, since it paces drawing.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>

namespace wendlemark {

class ProgressPace : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 250;
    static constexpr double kNone = -1;

    explicit ProgressPace(std::function<void()> retake, QObject* parent = nullptr);

    // What to show for `key` in place of `fresh`.
    double shown(const QString& key, double fresh);

private:
    struct Shown {
        double value = kNone;
        qint64 atMs = 0;
    };

    std::function<void()> retake_;
    std::map<QString, Shown> shown_;
    QElapsedTimer clock_;
    QTimer timer_;
};

// The fraction of the bytes done, or ProgressPace::kNone when there is
// nothing to measure (no bytes in the plan).
double byteFraction(std::int64_t bytesDone, std::int64_t bytesTotal);

}  // namespace wendlemark
