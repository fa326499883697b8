// What the setup-code scanner page makes of what the scanner saw, and the
// scanners it can use.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <optional>

#include "data/setup_document.h"

namespace wendlemark {

class CodeScanner;

// The verdict on one capture: nothing to do (no code with a text), a status
// to show (the key of its message: notSetupCode, setupCodeExpired or
// codeUnreadable; scanning goes on), or the setup the code carries.
struct CaptureVerdict {
    enum class Kind { ignore, status, document };
    Kind kind = Kind::ignore;
    QString statusKey;
    std::optional<SetupDocument> document;
};

// Judges the first text that is present and not empty (a missing text is a
// null QString) as a setup code at `now`.
CaptureVerdict judgeCapture(const QStringList& texts, std::chrono::system_clock::time_point now);

// The singleton SetupScan of Wendlemark.State.
class SetupScan : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // {kind: "ignore" | "status" | "document", status: the message key,
    // document: the setup as a document map, for Setup.applySetup}.
    Q_INVOKABLE QVariantMap judge(const QStringList& texts, double nowMs) const;
    // The device's camera as a scanner owned by `parent`. Qt Multimedia is
    // loaded only now, with the camera's own library; when that cannot be
    // loaded, a scanner that has failed with Error::Other.
    Q_INVOKABLE wendlemark::CodeScanner* createCameraScanner(QObject* parent) const;
};

}  // namespace wendlemark
