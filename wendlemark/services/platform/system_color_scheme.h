// The operating system's appearance as a host service: light or dark, which
// the theme follows while the theme setting is "system", and whether the
// desktop asks for no animations, which sheets and switches follow. The
// host supplies the platform's implementation.
#pragma once

#include <QObject>

namespace wendlemark {

// Main thread only.
class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The appearance now (light until the platform has answered).
    virtual bool isDark() const = 0;
    // Whether the desktop asks for no animations now (no until it says so).
    virtual bool reducedMotion() const = 0;

signals:
    // Each time the appearance changes.
    void darkChanged(bool dark);
    // Each time the wish for no animations changes.
    void reducedMotionChanged(bool reduced);
};

}  // namespace wendlemark
