/*
 * Moves a pairing between its stored form and the values a form edits, and builds the select items
 * and texts shown around them. Editing starts with initialPairingFormValues, and pairingFromForm
 * turns the values back into a pairing or refuses. In between, the schedule travels as one string:
 * pairingScheduleValue writes it, setPairingSchedule reads it and pairingScheduleItems offers it,
 * so the three must agree on its spelling. Nothing is kept between calls; the caller owns the
 * values.
 */
#include "ui/format/pairing_form.h"

#include "data/pairing_validation.h"
#include "l10n/provider_localizations.h"

namespace wendlemark {
namespace {

constexpr std::int64_t kDefaultConcurrency = 4;
constexpr std::int64_t kHourMinutes = 60;

}  // namespace

PairingFormValues initialPairingFormValues(const Pairing* edited) {
    PairingFormValues values;
    // With nothing to edit, the member defaults of PairingFormValues stand, among them push,
    // manual and a concurrency of 4.
    if (!edited)
        return values;
    values.name = QString::fromStdString(edited->name);
    values.remotePrefix = QString::fromStdString(edited->remotePrefix);
    values.localPath = edited->localPath;
    values.accountId = edited->accountId;
    values.direction = edited->direction;
    values.scheduleKind = edited->scheduleKind;
    values.intervalMinutes = edited->intervalMinutes;
    // The replacement reaches storage only through a non-compact save; a compact one goes back to
    // the edited pairing's own number.
    values.concurrency =
        isAllowedConcurrency(edited->concurrency) ? edited->concurrency : kDefaultConcurrency;
    return values;
}

QString pairingScheduleValue(const PairingFormValues& values) {
    switch (values.scheduleKind) {
        case ScheduleKind::manual:
            return QStringLiteral("manual");
        case ScheduleKind::onChange:
            return QStringLiteral("onChange");
        // Leaves the switch for the return below, which therefore also serves a kind outside the
        // enumerators.
        case ScheduleKind::interval:
            break;
    }
    // 360 minutes give "interval:360". A stored count such as 45 gives "interval:45", which equals
    // none of the values in pairingScheduleItems.
    return QStringLiteral("interval:") +
           QString::number(values.intervalMinutes.value_or(kHourMinutes));
}

void setPairingSchedule(PairingFormValues& values, const QString& value) {
    if (value.isEmpty())
        return;
    if (value == QLatin1String("manual") || value == QLatin1String("onChange")) {
        values.scheduleKind =
            value == QLatin1String("manual") ? ScheduleKind::manual : ScheduleKind::onChange;
        // pairingFromForm copies the minutes whatever the kind is, so without this reset a change
        // from "interval:15" to "manual" would store a manual pairing that still carries 15.
        values.intervalMinutes.reset();
        return;
    }
    bool whole = false;
    // Takes the text after the last colon, so "interval:360" parses as 360, while "interval:"
    // leaves an empty text that fails to parse.
    const std::int64_t minutes = value.section(QLatin1Char(':'), -1).toLongLong(&whole);
    if (!whole)
        return;  // the select offers no such value
    // Kind and minutes change together and only after the number has parsed; a rejected value
    // leaves the earlier schedule whole.
    values.scheduleKind = ScheduleKind::interval;
    values.intervalMinutes = minutes;
}

// The values must be spelled exactly as pairingScheduleValue writes them, or the current schedule
// would match no item. Its fallback for missing minutes, "interval:60", lands on the hourly item.
std::vector<PairingFormItem> pairingScheduleItems(const AppLocalizations& catalogue) {
    return {
        {QStringLiteral("manual"), catalogue.manualSchedule()},
        {QStringLiteral("interval:15"), catalogue.every15MinutesSchedule()},
        {QStringLiteral("interval:60"), catalogue.hourlySchedule()},
        {QStringLiteral("interval:360"), catalogue.every6HoursSchedule()},
        {QStringLiteral("interval:1440"), catalogue.dailySchedule()},
        {QStringLiteral("onChange"), catalogue.onChangeSchedule()},
    };
}

QString pairingFolderLabel(const AppLocalizations& catalogue,
                           const std::optional<std::string>& localPath) {
    if (!localPath)
        return catalogue.thisFolderLabel();
    const std::string& path = *localPath;
    const std::size_t slash = path.rfind('/');
    // "/home/me/Photos" gives "Photos"; a path without a slash is used whole.
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return QLatin1Char('\'') + QString::fromStdString(last) + QLatin1Char('\'');
}

QString pairingExplainer(const AppLocalizations& catalogue, const std::string& direction,
                         const QString& deviceName, const QString& folderLabel) {
    if (direction == "push")
        return catalogue.pushExplainer(deviceName, folderLabel);
    if (direction == "pull")
        return catalogue.pullExplainer(deviceName);
    // The direction is a plain string, so whatever is neither "push" nor "pull" gets the two-way
    // text.
    return catalogue.twoWayExplainer();
}

std::vector<PairingFormItem> pairingAccountItems(const AppLocalizations& catalogue,
                                                 const std::vector<Account>& accounts) {
    std::vector<PairingFormItem> items;
    items.reserve(accounts.size());
    for (const Account& account : accounts) {
        items.push_back({QString::fromStdString(account.id),
                         QString::fromStdString(account.label) + QStringLiteral(" (") +
                             providerLabel(catalogue, account.kind) + QLatin1Char(')')});
    }
    return items;
}

std::optional<Pairing> pairingFromForm(const PairingFormValues& values, const Pairing* edited,
                                       bool compact, const std::string& newId) {
    // Trimmed before the check, so a name made only of spaces counts as missing.
    const QString name = values.name.trimmed();
    // Also guards the two dereferences below, which need both optionals to hold a value.
    if (name.isEmpty() || !values.localPath || !values.accountId)
        return std::nullopt;
    Pairing pairing;
    // An edit keeps its id and, further down, its paused flag, so saving does not resume a paused
    // pairing; newId matters only for a new one.
    pairing.id = edited ? edited->id : newId;
    pairing.name = name.toStdString();
    pairing.localPath = *values.localPath;
    pairing.accountId = *values.accountId;
    pairing.remotePrefix = values.remotePrefix.trimmed().toStdString();
    pairing.direction = values.direction;
    pairing.scheduleKind = values.scheduleKind;
    pairing.intervalMinutes = values.intervalMinutes;
    pairing.paused = edited ? edited->paused : false;
    // The compact branch must not read values.concurrency, because initialPairingFormValues may
    // have put 4 there in place of a stored number that is not allowed.
    if (compact)
        pairing.concurrency = edited ? edited->concurrency : kDefaultConcurrency;
    else
        pairing.concurrency = values.concurrency;
    return pairing;
}

}  // namespace wendlemark
