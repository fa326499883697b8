// The operating system's appearance, light or dark, as a host service: the
// theme follows it while the theme setting is "system". The host supplies
// the platform's implementation.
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

signals:
    // Each time the appearance changes.
    void darkChanged(bool dark);
};

}  // namespace wendlemark
