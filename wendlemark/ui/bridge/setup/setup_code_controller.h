// The setup code page's state: the current setup as a short-lived setup
// code, its countdown and its renewal.
//
// A code is valid for 300 s. At creation the controller exports the setup
// from the database and encodes it, with one "now" for the code's own expiry
// and the countdown, so the two agree. While `active` (the page is shown) a
// single-shot timer is re-armed for the moment the shown second changes
// (+10 ms, so the new second has begun); once the code has expired, the next
// tick builds a new one from the current database, so changes made while
// the page is open reach the code only then. A setup too long for a code,
// or an export or encoding that fails, stands in place of the code and is
// tried again on the same 300 s period.
//
// The export and the clock are injected (the application's, which tests
// set). Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

#include "data/setup_document.h"
#include "ui/bridge/setup/setup_error_message.h"

namespace wendlemark {

class L10nCell;

class SetupCodeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Setup.codeController makes them")
    // "code" (a code is shown), "tooLarge" (longer than 2000 characters) or
    // "error" (exporting or encoding failed; errorText tells why).
    Q_PROPERTY(QString mode READ mode NOTIFY codeChanged)
    // The setup code text; "" unless mode is "code".
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    // The localized message of the failure in "error" mode.
    Q_PROPERTY(QString errorText READ errorText NOTIFY codeChanged)
    // "Scan this from the other device to copy 2 accounts, ..."; "" when
    // the setup could not be exported.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    // The remaining validity, "4:59".
    Q_PROPERTY(QString countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(double expiresAtMs READ expiresAtMs NOTIFY codeChanged)
    // Counts the codes built (1 after creation): each renewal adds one.
    Q_PROPERTY(int generation READ generation NOTIFY codeChanged)
    // The tick runs only while set.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    using Clock = std::function<std::int64_t()>;
    // The stored setup as a document made at the given time.
    // throw what reading the database throws
    using Export = std::function<SetupDocument(std::chrono::system_clock::time_point)>;

    static constexpr std::int64_t kValidityMs = 300'000;
    // Added to every wait, so the tick lands inside the new second.
    static constexpr std::int64_t kTickSlackMs = 10;

    // Builds the first code at once. `catalogue` may be null (English).
    SetupCodeController(Export exportSetup, Clock nowMs, const L10nCell* catalogue,
                        QObject* parent = nullptr);

    // The countdown of `remainingMs`: whole minutes, a colon and two-digit
    // seconds, the fraction dropped; 0:00 for a negative time.
    static QString countdownText(std::int64_t remainingMs);
    // The wait until the shown second changes, plus kTickSlackMs.
    static std::int64_t tickDelayMs(std::int64_t remainingMs);

    QString mode() const;
    QString code() const { return code_; }
    QString errorText() const { return errorText_; }
    QString summary() const { return summary_; }
    QString countdown() const { return countdown_; }
    double expiresAtMs() const { return static_cast<double>(expiresAtMs_); }
    int generation() const { return generation_; }
    bool active() const { return active_; }
    void setActive(bool active);

    // The tick: renews an expired code, updates the countdown and, while
    // active, arms the next tick.
    Q_INVOKABLE void tick();

signals:
    void codeChanged();
    void summaryChanged();
    void countdownChanged();
    void activeChanged();

private:
    enum class Mode { code, tooLarge, error };

    void regenerate();
    // The summary and the failure's message in the catalogue's language.
    void updateTexts();
    void updateCountdown(std::int64_t nowMs);

    Export exportSetup_;
    Clock nowMs_;
    const L10nCell* catalogue_;
    Mode mode_ = Mode::error;
    QString code_;
    SetupFailure failure_;
    QString errorText_;
    QString summary_;
    QString countdown_;
    // The counts of the last exported document; negative: none exported.
    std::int64_t accounts_ = -1;
    std::int64_t pairings_ = -1;
    std::int64_t filterRules_ = -1;
    std::int64_t expiresAtMs_ = 0;
    int generation_ = 0;
    bool active_ = false;
    QTimer timer_;
};

}  // namespace wendlemark
