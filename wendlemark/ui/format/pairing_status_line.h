// What a pairing row of the home screen says about its pairing: the status
// line (a palette slot, a label and an optional detail) and the section's
// one-line summary.
//
// Pure functions of their arguments; the clock is passed in.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "data/pairing.h"
#include "l10n/app_localizations.h"
#include "services/sync/pairing_status.h"

namespace wendlemark {

struct PairingStatusLine {
    // The name of the palette slot the label is drawn in ("danger", ...).
    std::string_view colorRole;
    QString label;
    std::optional<QString> detail;

    friend bool operator==(const PairingStatusLine&, const PairingStatusLine&) = default;
};

// The first rule that applies, in this order: paused, open conflicts, error,
// waiting for approval, syncing, then by the last report of an idle pairing
// (none, ok, partial, attention, failed).
PairingStatusLine pairingStatusLine(const Pairing& pairing, const PairingStatus& status,
                                    std::int64_t conflicts, const AppLocalizations& texts,
                                    std::int64_t nowMs);

// "3 pairings · 1 in sync · 1 paused": the paused part only when one is; a
// pairing counts as in sync when it is not paused and idle after an ok run.
// `statusOf` gives a pairing's live status.
QString pairingSummarySentence(const std::vector<Pairing>& pairings,
                               const std::function<PairingStatus(const Pairing&)>& statusOf,
                               const AppLocalizations& texts);

}  // namespace wendlemark
