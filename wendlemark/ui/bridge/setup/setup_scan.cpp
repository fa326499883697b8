/*
 * Judges the texts of a capture as a setup code and hands out the scanner that reads them.
 * judgeCapture does the decoding and sorts failures into message keys; SetupScan::judge wraps its
 * verdict in a map for QML. createCameraScanner looks for a factory in a separately loaded library
 * and falls back to a scanner that has already failed, so its caller gets a scanner object either
 * way.
 */
#include "ui/bridge/setup/setup_scan.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <algorithm>
#include <cmath>
#include <string>

#include "data/setup_code.h"
#include "ui/bridge/setup/code_scanner.h"
#include "ui/bridge/shared/state_maps.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcSetupScan, "wendlemark.scanner")

namespace msg = setup_code_messages;

// The camera's library, beside this one: loading Qt Multimedia (and the
// sound libraries it pulls in) is left until a scanner page asks for it.
constexpr char kCameraLibrary[] = "libwendlemark_camera.so";
constexpr char kCameraFactory[] = "wendlemarkCreateCameraScanner";
using CameraFactory = CodeScanner* (*)(QObject* parent);

// A camera that cannot be had.
class UnavailableScanner : public CodeScanner {
public:
    // Fails during construction, so the failure already holds when the caller receives the
    // scanner; start and stop then leave it as it is.
    UnavailableScanner(const QString& reason, QObject* parent) : CodeScanner(parent) {
        fail(Error::Other, reason);
    }
    void start() override {}
    void stop() override {}
};

// Asks the dynamic linker which binary contains judgeCapture, so the folder found does not depend
// on the working directory.
QString ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&judgeCapture), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

}  // namespace

// Only the first non-empty text counts: for "", "abc" and a valid code, "abc" is judged and the
// valid code is not tried.
CaptureVerdict judgeCapture(const QStringList& texts, std::chrono::system_clock::time_point now) {
    const auto candidate =
        std::find_if(texts.begin(), texts.end(), [](const QString& t) { return !t.isEmpty(); });
    if (candidate == texts.end())
        return {};
    CaptureVerdict verdict;
    // Set ahead of decoding, so that whatever decode throws leaves a status; the kind becomes
    // document only once the document is stored, which judge relies on when it dereferences it.
    verdict.kind = CaptureVerdict::Kind::status;
    try {
        verdict.document = SetupCode::decode(candidate->toStdString(), now);
        verdict.kind = CaptureVerdict::Kind::document;
    } catch (const FormatError& e) {
        if (e.message() == msg::kNotASetupCode)
            verdict.statusKey = QStringLiteral("notSetupCode");
        else if (e.message() == msg::kExpired)
            verdict.statusKey = QStringLiteral("setupCodeExpired");
        else
            verdict.statusKey = QStringLiteral("codeUnreadable");
    } catch (...) {
        // A range error of the expiry, a document that fails its checks.
        verdict.statusKey = QStringLiteral("codeUnreadable");
    }
    return verdict;
}

QVariantMap SetupScan::judge(const QStringList& texts, double nowMs) const {
    const auto now = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::floor(nowMs))));
    const CaptureVerdict verdict = judgeCapture(texts, now);
    switch (verdict.kind) {
        case CaptureVerdict::Kind::ignore:
            return {{QStringLiteral("kind"), QStringLiteral("ignore")}};
        case CaptureVerdict::Kind::status:
            return {{QStringLiteral("kind"), QStringLiteral("status")},
                    {QStringLiteral("status"), verdict.statusKey}};
        case CaptureVerdict::Kind::document:
            // Building the map can throw as well; caught here, it becomes a status and does not
            // reach QML.
            try {
                return {{QStringLiteral("kind"), QStringLiteral("document")},
                        {QStringLiteral("document"), state_maps::toMap(*verdict.document)}};
            } catch (const std::exception& e) {
                qCWarning(lcSetupScan) << "A scanned setup could not be written:" << e.what();
                return {{QStringLiteral("kind"), QStringLiteral("status")},
                        {QStringLiteral("status"), QStringLiteral("codeUnreadable")}};
            }
    }
    return {{QStringLiteral("kind"), QStringLiteral("ignore")}};
}

CodeScanner* SetupScan::createCameraScanner(QObject* parent) const {
    // The initializer runs once per process, and a null result is kept too: after a failed load,
    // later calls go straight to UnavailableScanner without trying the library again.
    static CameraFactory factory = []() -> CameraFactory {
        QLibrary library(ownFolder() + QLatin1Char('/') + QLatin1String(kCameraLibrary));
        // Kept loaded for the life of the process: scanners it made may live on.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        auto create = reinterpret_cast<CameraFactory>(library.resolve(kCameraFactory));
        if (!create)
            qCWarning(lcSetupScan).noquote() << "No camera support:" << library.errorString();
        return create;
    }();
    CodeScanner* scanner = factory ? factory(parent) : nullptr;
    if (!scanner)
        scanner = new UnavailableScanner(QStringLiteral("No camera support"), parent);
    // QML may otherwise take ownership of a parentless object returned from an invokable and
    // garbage collect it. With this the parent deletes the scanner, or the caller must when parent
    // is null.
    QQmlEngine::setObjectOwnership(scanner, QQmlEngine::CppOwnership);
    return scanner;
}

}  // namespace wendlemark
