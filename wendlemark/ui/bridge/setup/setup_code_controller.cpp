/*
 * Keeps one setup code fresh while it is shown. regenerate exports the setup, encodes it and
 * stamps the expiry; tick compares the clock with that stamp, calls regenerate once it is reached,
 * refreshes the countdown and re-arms the single-shot timer, so the ticking goes on only through
 * tick itself. A failed export or encoding gets an expiry as well and is thus retried by the same
 * path. The summary and error text are built from stored counts and a stored failure, so a
 * language change can rebuild them without another export.
 */
#include "ui/bridge/setup/setup_code_controller.h"

#include <QLoggingCategory>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "data/setup_code.h"
#include "data/setup_document.h"
#include "state/l10n_cell.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcSetupCode, "wendlemark.setupcode", QtInfoMsg)

SetupCodeController::SetupCodeController(Export exportSetup, Clock nowMs, const L10nCell* catalogue,
                                         QObject* parent)
    : QObject(parent),
      exportSetup_(std::move(exportSetup)),
      nowMs_(std::move(nowMs)),
      catalogue_(catalogue) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SetupCodeController::tick);
    if (catalogue_ != nullptr)
        connect(catalogue_, &L10nCell::textsChanged, this, &SetupCodeController::updateTexts);
    // The first code exists before the constructor returns, but the timer stays idle until
    // setActive(true) or an explicit tick finds active_ set.
    regenerate();
    updateCountdown(nowMs_());
}

QString SetupCodeController::countdownText(std::int64_t remainingMs) {
    const std::int64_t seconds = remainingMs < 0 ? 0 : remainingMs / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::int64_t SetupCodeController::tickDelayMs(std::int64_t remainingMs) {
    // The shown second drops once the remainder below the whole second has
    // run out; past the expiry the tick renews at once.
    if (remainingMs <= 0)
        return 0;
    // With 299400 ms left the page shows 4:59 and the wait is 400 + 10 = 410 ms; the next tick
    // then sees 298990 ms and shows 4:58.
    return remainingMs % 1000 + kTickSlackMs;
}

QString SetupCodeController::mode() const {
    switch (mode_) {
        case Mode::code:
            return QStringLiteral("code");
        case Mode::tooLarge:
            return QStringLiteral("tooLarge");
        case Mode::error:
            break;
    }
    return QStringLiteral("error");
}

void SetupCodeController::setActive(bool active) {
    if (active == active_)
        return;
    // Set before tick, which arms the timer only while active_ holds. That immediate tick also
    // catches up a countdown that stood still while inactive and renews a code that expired
    // meanwhile.
    active_ = active;
    if (active_)
        tick();
    else
        timer_.stop();
    emit activeChanged();
}

void SetupCodeController::tick() {
    std::int64_t now = nowMs_();
    // Equal counts as expired.
    if (now >= expiresAtMs_) {
        regenerate();
        // Read again because exporting and encoding take time, which already counts against the
        // new code's validity.
        now = nowMs_();
    }
    updateCountdown(now);
    if (active_)
        timer_.start(static_cast<int>(tickDelayMs(expiresAtMs_ - now)));
}

void SetupCodeController::regenerate() {
    const std::int64_t now = nowMs_();
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(now));
    // Declared outside the try so that a document exported before encode throws still supplies the
    // counts for the summary.
    std::optional<SetupDocument> document;
    try {
        document = exportSetup_(at);  // throw SqliteError, ArgumentError
        const std::optional<std::string> text =
            SetupCode::encode(*document, at);  // throw the validation's ArgumentError
        mode_ = text ? Mode::code : Mode::tooLarge;
        code_ = text ? QString::fromStdString(*text) : QString();
        failure_ = {};
    } catch (...) {
        // The page stays usable: back and the file export do not need a code.
        failure_ = setupFailureOf(std::current_exception());
        qCWarning(lcSetupCode).noquote()
            << "The setup code could not be built:" << QString::fromStdString(failure_.message);
        mode_ = Mode::error;
        code_.clear();
    }
    if (document) {
        accounts_ = static_cast<std::int64_t>(document->accounts.size());
        pairings_ = static_cast<std::int64_t>(document->pairings.size());
        filterRules_ = 0;
        for (const auto& [pairingId, rules] : document->filtersByPairing)
            filterRules_ += static_cast<std::int64_t>(rules.size());
    } else {
        accounts_ = pairings_ = filterRules_ = -1;
    }
    expiresAtMs_ = now + kValidityMs;
    ++generation_;
    // Must follow the new expiry and generation: it may emit codeChanged itself, and listeners
    // then read the other properties too.
    updateTexts();
    emit codeChanged();
}

void SetupCodeController::updateTexts() {
    const AppLocalizations catalogue = l10n(catalogue_);
    const QString errorText =
        mode_ == Mode::error ? setupErrorMessage(failure_, catalogue) : QString();
    if (errorText != errorText_) {
        errorText_ = errorText;
        emit codeChanged();
    }
    const QString summary =
        accounts_ < 0 ? QString()
                      : catalogue.setupCodeSummary(catalogue.accountCount(accounts_),
                                                   catalogue.pairingCount(pairings_),
                                                   catalogue.filterRuleCount(filterRules_));
    if (summary != summary_) {
        summary_ = summary;
        emit summaryChanged();
    }
}

void SetupCodeController::updateCountdown(std::int64_t nowMs) {
    const QString text = countdownText(expiresAtMs_ - nowMs);
    if (text == countdown_)
        return;
    countdown_ = text;
    emit countdownChanged();
}

}  // namespace wendlemark
