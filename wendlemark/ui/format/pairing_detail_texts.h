// What the pairing detail screen derives from a pairing's records on every
// redraw: its mode, the status text, the remote and direction texts, and
// which of its controls are shown and usable. Pure functions over values,
// so that every rule has one place and one table test; the screen gets them
// through the singleton DetailTexts of the module Wendlemark.State.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "l10n/app_localizations.h"
#include "model/sync_report.h"
#include "services/sync/pairing_status.h"

namespace wendlemark {

// From this many open conflicts on, the screen is a table of choices.
inline constexpr std::int64_t kReviewModeConflicts = 2;

inline bool isReviewMode(std::int64_t openConflicts) {
    return openConflicts >= kReviewModeConflicts;
}

// What the status text is made of.
struct DetailStatusFacts {
    bool paused = false;
    std::int64_t openConflicts = 0;
    PairingStatusKind kind = PairingStatusKind::idle;
    // Syncing: operations done and planned.
    std::int64_t done = 0;
    std::int64_t total = 0;
    // Idle: the status of the newest report, none when the pairing never ran.
    std::optional<SyncStatus> lastReport;
};

// The rule that gives the status text; the first that applies, in this order.
enum class DetailStatusRule {
    paused,
    reviewMode,
    syncing,
    attention,
    error,
    neverSynced,
    lastReport,
};

DetailStatusRule detailStatusRule(const DetailStatusFacts& facts);
QString detailStatusText(const DetailStatusFacts& facts, const AppLocalizations& texts);

// The account's label, then "/" and the prefix when there is one; "the
// remote" when the account is gone.
QString detailRemoteText(const std::optional<QString>& accountLabel, const QString& remotePrefix,
                         const AppLocalizations& texts);

// "Push", "Pull", and "Two way" for any other text.
QString detailDirectionLabel(std::string_view direction, const AppLocalizations& texts);
// "→", "←", and "⇄" for any other text.
QString detailDirectionArrow(std::string_view direction);

// A conflict's local file below the pairing's folder, read now: its size
// and its local time of day ("1.5 KB", "09:07"); none when it is not there
// or the path would reach outside the folder.
std::optional<std::pair<QString, QString>> describeLocalFile(std::string_view localRoot,
                                                             std::string_view relPath);
// describeLocalFile's facts as one line: "1.5 KB · 09:07".
QString factsLine(const std::pair<QString, QString>& facts);
// "1.5 KB · 09:07", or "missing".
QString describeLine(std::string_view localRoot, std::string_view relPath,
                     const AppLocalizations& texts);

// The screen's controls in one state of the pairing; the screen reads them
// as the value type detailControls (ui/bridge/detail/detail_texts.h).
struct DetailControls {
    Q_GADGET
    Q_PROPERTY(bool reviewMode MEMBER reviewMode)
    Q_PROPERTY(bool pauseShown MEMBER pauseShown)
    Q_PROPERTY(bool pauseEnabled MEMBER pauseEnabled)
    Q_PROPERTY(bool syncNowShown MEMBER syncNowShown)
    Q_PROPERTY(bool syncNowEnabled MEMBER syncNowEnabled)
    Q_PROPERTY(bool menuShown MEMBER menuShown)
    Q_PROPERTY(bool footerShown MEMBER footerShown)
    Q_PROPERTY(bool factsEnabled MEMBER factsEnabled)

public:
    bool reviewMode = false;
    // Pause or resume: shown everywhere but in the compact review; usable
    // while the pairing exists.
    bool pauseShown = true;
    bool pauseEnabled = true;
    bool syncNowShown = true;
    bool syncNowEnabled = true;
    // The menu (preview, edit, delete); the compact footer.
    bool menuShown = true;
    bool footerShown = false;
    // The fact cells that act (filters, parallel transfers).
    bool factsEnabled = true;
};

// `exists`: the pairing is still in the pairing list; a pairing deleted
// elsewhere keeps its page open, but nothing on it acts any more.
DetailControls detailControls(bool paused, bool syncing, std::int64_t openConflicts, bool compact,
                              bool exists);

}  // namespace wendlemark
