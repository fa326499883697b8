// What the pairing form shows and stores, decided in one place: its first
// values, the schedule as one select value, the explainer under the
// direction, the account items and the pairing a save stores.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/account.h"
#include "data/pairing.h"
#include "data/schedule_kind.h"
#include "l10n/app_localizations.h"

namespace wendlemark {

struct PairingFormValues {
    QString name;
    QString remotePrefix;
    std::optional<std::string> localPath;
    std::optional<std::string> accountId;
    std::string direction = "push";
    ScheduleKind scheduleKind = ScheduleKind::manual;
    std::optional<std::int64_t> intervalMinutes;
    std::int64_t concurrency = 4;
};

// A new pairing's values, or an edited one's as stored; a concurrency the
// form does not offer shows as 4.
PairingFormValues initialPairingFormValues(const Pairing* edited);

// The schedule as the Run select's value: "manual", "onChange" or
// "interval:<minutes>", an interval without minutes as "interval:60".
QString pairingScheduleValue(const PairingFormValues& values);

// Sets kind and minutes from a select value; an empty value changes nothing.
void setPairingSchedule(PairingFormValues& values, const QString& value);

// One item of a select: its value and its text.
struct PairingFormItem {
    QString value;
    QString text;
};

// The Run select's items, in their order.
std::vector<PairingFormItem> pairingScheduleItems(const AppLocalizations& catalogue);

// "this folder" without a folder, else the path's last segment in single
// quotes.
QString pairingFolderLabel(const AppLocalizations& catalogue,
                           const std::optional<std::string>& localPath);

// The text under the direction grid.
QString pairingExplainer(const AppLocalizations& catalogue, const std::string& direction,
                         const QString& deviceName, const QString& folderLabel);

// One account item per account, in the list's order: "label (kind label)".
std::vector<PairingFormItem> pairingAccountItems(const AppLocalizations& catalogue,
                                                 const std::vector<Account>& accounts);

// The pairing Save stores, or none while the name, the folder or the account
// is missing (the form then shows its required message). `compact`: the
// window showed no concurrency select, so an edit keeps its stored value.
std::optional<Pairing> pairingFromForm(const PairingFormValues& values, const Pairing* edited,
                                       bool compact, const std::string& newId);

}  // namespace wendlemark
