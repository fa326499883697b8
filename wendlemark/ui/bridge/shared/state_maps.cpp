/*
 * Translates between the core's C++ records and the QVariantMaps that QML exchanges with the
 * bridge. On the way in, the record readers ask has() whether a field counts as present, and a
 * typed helper then checks the variant's type and throws ArgumentError. A default therefore stands
 * in for a missing field but not for one of the wrong type. On the way out, the toMap overloads
 * build nested maps from text(), name() and number(). A setup document goes another way, through
 * its JSON text and its own parser. The functions share no state.
 */
#include "ui/bridge/shared/state_maps.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <string_view>

#include "util/errors.h"

namespace wendlemark::state_maps {

namespace {

// Up to this magnitude every whole number has a double of its own. One step further,
// 9007199254740993 rounds to 9007199254740992.
constexpr double kLargestExact = 9007199254740992.0;  // 2^53

// Passes the size along because a string_view need not end in a zero byte. The result is a copy,
// so it does not depend on the viewed text.
QString name(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// None becomes an invalid QVariant, which QML sees as undefined rather than as an empty text.
QVariant optionalText(const std::optional<std::string_view>& value) {
    return value ? QVariant(name(*value)) : QVariant();
}

// Stricter than QVariantMap::contains(): a key that is there but holds undefined or null counts as
// missing, so {paused: null} leaves the default of `paused` alone.
bool has(const QVariantMap& map, const char* field) {
    const auto it = map.constFind(QLatin1String(field));
    return it != map.constEnd() && !isAbsent(*it);
}

// Call it after has(): a missing key gives an invalid variant, which fails the type test and
// throws. The type is compared instead of converted, since toString() would quietly turn the
// number 5 into "5".
std::string textField(const QVariantMap& map, const char* field) {
    const QVariant value = map.value(QLatin1String(field));
    if (value.typeId() != QMetaType::QString)
        throw ArgumentError("must be text", field, textOf(value));
    return value.toString().toStdString();
}

// Tests the type first because toBool() accepts much more than switches: a text such as "no" would
// convert to true.
bool boolField(const QVariantMap& map, const char* field) {
    const QVariant value = map.value(QLatin1String(field));
    if (value.typeId() != QMetaType::Bool)
        throw ArgumentError("must be true or false", field, textOf(value));
    return value.toBool();
}

// For fields where "not set" is itself a value. Missing, undefined and null all give nullopt,
// while a present value that is not a whole number still throws.
std::optional<std::int64_t> optionalNumberField(const QVariantMap& map, const char* field) {
    if (!has(map, field))
        return std::nullopt;
    return wholeNumber(map.value(QLatin1String(field)), field);
}

// The caller has to name Enum, as it cannot be deduced from the arguments. `parse` returns an
// empty optional for a name it does not know, and the error then quotes that name.
template <typename Enum, typename Parse>
Enum enumField(const QVariantMap& map, const char* field, Parse parse) {
    const std::string value = textField(map, field);
    const std::optional<Enum> parsed = parse(value);
    if (!parsed)
        throw ArgumentError("is not a known name", field, value);
    return *parsed;
}

QVariantMap textMap(const std::map<std::string, std::string>& values) {
    QVariantMap map;
    for (const auto& [id, value] : values)
        map.insert(text(id), text(value));
    return map;
}

}  // namespace

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Renders a refused value for an error message. A value with no text conversion, such as a map,
// comes out as an empty text.
std::string textOf(const QVariant& value) {
    if (isAbsent(value))
        return "undefined";
    return value.toString().toStdString();
}

// Unlike wholeNumber(), this direction has no range check: a figure beyond 2^53 is rounded to the
// nearest double.
QVariant number(std::int64_t value) {
    return QVariant(static_cast<double>(value));
}

QVariant number(const std::optional<std::int64_t>& value) {
    return value ? number(*value) : QVariant();
}

// A missing key and undefined arrive as an invalid variant, a JavaScript null as the Nullptr type.
// An empty text is not absent, so a form can clear a field by sending one.
bool isAbsent(const QVariant& value) {
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

// Accepts the numeric variant types alone and then checks the value, so the integer it returns
// stands for exactly the number that was checked as a double or held as a 64-bit integer.
std::int64_t wholeNumber(const QVariant& value, const char* field) {
    bool converted = false;
    const double number = value.toDouble(&converted);
    const int type = value.typeId();
    const bool numeric = type == QMetaType::Double || type == QMetaType::Int ||
                         type == QMetaType::LongLong || type == QMetaType::UInt ||
                         type == QMetaType::ULongLong || type == QMetaType::Float;
    // 3.0 passes. 2.5 fails because trunc gives 2, and NaN and the infinities fail isfinite.
    if (!numeric || !converted || !std::isfinite(number) || std::trunc(number) != number ||
        std::fabs(number) > kLargestExact)
        throw ArgumentError("must be a whole number", field, textOf(value));
    if (type == QMetaType::LongLong)
        return value.toLongLong();
    // The checks above left a finite whole value within 2^53 of zero, so the cast can neither
    // overflow nor drop a fraction.
    return static_cast<std::int64_t>(number);
}

// Called without an argument, it still writes the key `value`, holding undefined.
QVariantMap okResult(const QVariant& value) {
    return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), value}};
}

// Keeps the key `value`, as undefined, so both kinds of result can be read alike. Only this one
// has `error`.
QVariantMap failedResult(const QString& error) {
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("value"), QVariant()},
            {QStringLiteral("error"), error}};
}

// Works on a copy, so a field that throws halfway leaves `base` as it was. A map of just
// {closeToTray: true} changes that one setting and carries the others over.
AppSettings settingsFrom(const QVariantMap& map, const AppSettings& base) {
    AppSettings settings = base;
    if (has(map, "deviceName"))
        settings.deviceName = textField(map, "deviceName");
    if (has(map, "launchAtLogin"))
        settings.launchAtLogin = boolField(map, "launchAtLogin");
    if (has(map, "notificationsEnabled"))
        settings.notificationsEnabled = boolField(map, "notificationsEnabled");
    if (has(map, "closeToTray"))
        settings.closeToTray = boolField(map, "closeToTray");
    if (has(map, "themeMode"))
        settings.themeMode = enumField<AppThemeMode>(map, "themeMode", appThemeModeFromName);
    if (has(map, "locale"))
        settings.locale = enumField<AppLocale>(map, "locale", appLocaleFromName);
    if (has(map, "onboardingCompleted"))
        settings.onboardingCompleted = boolField(map, "onboardingCompleted");
    if (has(map, "backgroundSyncEnabled"))
        settings.backgroundSyncEnabled = boolField(map, "backgroundSyncEnabled");
    if (has(map, "backgroundSyncUnmeteredOnly"))
        settings.backgroundSyncUnmeteredOnly = boolField(map, "backgroundSyncUnmeteredOnly");
    return settings;
}

// Writes the same keys that accountFrom() reads, so a new field has to be added to both.
QVariantMap toMap(const Account& account) {
    return {
        {QStringLiteral("id"), text(account.id)},
        {QStringLiteral("label"), text(account.label)},
        {QStringLiteral("kind"), name(toName(account.kind))},
        {QStringLiteral("settings"), textMap(account.settings)},
    };
}

// Starts from a default Account, not from a stored one: a field the map lacks gets the record's
// default, and nothing is merged with an earlier version.
Account accountFrom(const QVariantMap& map) {
    Account account;
    if (has(map, "id"))
        account.id = textField(map, "id");
    if (has(map, "label"))
        account.label = textField(map, "label");
    if (has(map, "kind"))
        account.kind = enumField<ProviderKind>(map, "kind", providerKindFromName);
    if (has(map, "settings")) {
        const QVariant settings = map.value(QStringLiteral("settings"));
        if (settings.typeId() != QMetaType::QVariantMap)
            throw ArgumentError("must be a map of texts", "settings", textOf(settings));
        // Going through fieldValuesFrom() turns {port: 21, tls: true} into the texts "21" and
        // "true" and drops undefined entries.
        for (const auto& [id, value] : fieldValuesFrom(settings.toMap()))
            account.settings.emplace(id, value);
    }
    return account;
}

// Goes through the map in key order and throws at the first value it cannot store, so the caller
// gets either the complete set or none. An empty text is kept as a value; only undefined and null
// are skipped.
FieldValues fieldValuesFrom(const QVariantMap& map) {
    FieldValues values;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (isAbsent(it.value()))
            continue;
        const int type = it.value().typeId();
        // A switch or a number a form sends as such is stored as its text,
        // like every other value.
        if (type == QMetaType::Bool)
            values.set(it.key().toStdString(), it.value().toBool() ? "true" : "false");
        else if (type == QMetaType::QString)
            values.set(it.key().toStdString(), it.value().toString().toStdString());
        else {
            // The value may be a secret: the error names the field alone.
            bool whole = false;
            // wholeNumber() quotes the refused value in its message, so its error is swallowed
            // here and replaced below by one that names only the key. A number passes through an
            // integer on its way to text: 8080.0 is stored as "8080", without decimals.
            try {
                values.set(it.key().toStdString(),
                           std::to_string(wholeNumber(it.value(), "field value")));
                whole = true;
            } catch (const ArgumentError&) {
            }
            // Throws after the handler has ended, so the new error is not raised while the one
            // that quotes the value is still being handled.
            if (!whole)
                throw ArgumentError("The value of " + it.key().toStdString() +
                                    " must be text, a whole number or a switch");
        }
    }
    return values;
}

// `direction` is a plain text in the record, while `scheduleKind` is an enum and goes out by name.
// An unset `intervalMinutes` becomes undefined, which pairingFrom() reads back as unset.
QVariantMap toMap(const Pairing& pairing) {
    return {
        {QStringLiteral("id"), text(pairing.id)},
        {QStringLiteral("name"), text(pairing.name)},
        {QStringLiteral("localPath"), text(pairing.localPath)},
        {QStringLiteral("accountId"), text(pairing.accountId)},
        {QStringLiteral("remotePrefix"), text(pairing.remotePrefix)},
        {QStringLiteral("direction"), text(pairing.direction)},
        {QStringLiteral("scheduleKind"), name(toName(pairing.scheduleKind))},
        {QStringLiteral("intervalMinutes"), number(pairing.intervalMinutes)},
        {QStringLiteral("paused"), pairing.paused},
        {QStringLiteral("concurrency"), number(pairing.concurrency)},
    };
}

// Fills a default Pairing field by field. Like accountFrom(), it does not look at the stored
// record, so an editor has to send every field it wants to keep.
Pairing pairingFrom(const QVariantMap& map) {
    Pairing pairing;
    if (has(map, "id"))
        pairing.id = textField(map, "id");
    if (has(map, "name"))
        pairing.name = textField(map, "name");
    if (has(map, "localPath"))
        pairing.localPath = textField(map, "localPath");
    if (has(map, "accountId"))
        pairing.accountId = textField(map, "accountId");
    if (has(map, "remotePrefix"))
        pairing.remotePrefix = textField(map, "remotePrefix");
    if (has(map, "direction"))
        pairing.direction = textField(map, "direction");
    if (has(map, "scheduleKind"))
        pairing.scheduleKind = enumField<ScheduleKind>(map, "scheduleKind", scheduleKindFromName);
    // Needs no has() around it, as the helper tests presence itself. A missing field sets the
    // interval to none.
    pairing.intervalMinutes = optionalNumberField(map, "intervalMinutes");
    if (has(map, "paused"))
        pairing.paused = boolField(map, "paused");
    // Not an optional field, so the guard keeps the record's default when nothing was sent.
    if (has(map, "concurrency"))
        pairing.concurrency = wholeNumber(map.value(QStringLiteral("concurrency")), "concurrency");
    return pairing;
}

// The three lists keep the report's order and are present even when empty, so QML can read their
// length without testing for undefined first.
QVariantMap toMap(const SyncReport& report) {
    QVariantList failures;
    for (const FileFailure& failure : report.failures)
        failures.append(QVariantMap{{QStringLiteral("relPath"), text(failure.relPath)},
                                    {QStringLiteral("message"), text(failure.message)}});
    QVariantList conflicts;
    for (const ConflictRecord& conflict : report.conflicts)
        conflicts.append(
            QVariantMap{{QStringLiteral("relPath"), text(conflict.relPath)},
                        {QStringLiteral("conflictRelPath"), text(conflict.conflictRelPath)},
                        {QStringLiteral("device"), text(conflict.device)}});
    QVariantList notes;
    for (const std::string& note : report.notes)
        notes.append(text(note));
    return {
        {QStringLiteral("pairingId"), text(report.pairingId)},
        {QStringLiteral("startedAtMs"), number(report.startedAtMs)},
        {QStringLiteral("durationMs"), number(report.durationMs)},
        {QStringLiteral("filesTransferred"), number(report.filesTransferred)},
        {QStringLiteral("bytesTransferred"), number(report.bytesTransferred)},
        {QStringLiteral("filesDeleted"), number(report.filesDeleted)},
        {QStringLiteral("status"), name(toName(report.status))},
        {QStringLiteral("failures"), failures},
        {QStringLiteral("conflicts"), conflicts},
        {QStringLiteral("notes"), notes},
    };
}

// The pairing id appears twice, here and inside the nested report map.
QVariantMap toMap(const PairingReport& entry) {
    return {{QStringLiteral("pairingId"), text(entry.pairingId)},
            {QStringLiteral("report"), toMap(entry.report)}};
}

// The rule is nested under its own key, apart from the record's id and position, in the shape
// filterRuleRecordFrom() expects. Size and time bounds that are not set go out as undefined.
QVariantMap toMap(const FilterRuleRecord& record) {
    const FilterRule& rule = record.rule;
    return {
        {QStringLiteral("id"), text(record.id)},
        {QStringLiteral("pairingId"), text(record.pairingId)},
        {QStringLiteral("position"), number(record.position)},
        {QStringLiteral("rule"),
         QVariantMap{
             {QStringLiteral("action"), name(toName(rule.action()))},
             {QStringLiteral("pattern"), text(rule.pattern())},
             {QStringLiteral("target"), name(toName(rule.target()))},
             {QStringLiteral("enabled"), rule.enabled()},
             {QStringLiteral("minSizeBytes"), number(rule.minSizeBytes())},
             {QStringLiteral("maxSizeBytes"), number(rule.maxSizeBytes())},
             {QStringLiteral("modifiedAfterMs"), number(rule.modifiedAfterMs())},
             {QStringLiteral("modifiedBeforeMs"), number(rule.modifiedBeforeMs())},
         }},
    };
}

// `rule` is the one mandatory field: when it is missing, the invalid variant fails the type test
// and the error shows "undefined". The other fields have fallbacks.
FilterRuleRecord filterRuleRecordFrom(const QVariantMap& map) {
    const QVariant ruleValue = map.value(QStringLiteral("rule"));
    if (ruleValue.typeId() != QMetaType::QVariantMap)
        throw ArgumentError("must be a rule", "rule", textOf(ruleValue));
    const QVariantMap rule = ruleValue.toMap();
    FilterRuleOptions options;
    if (has(rule, "enabled"))
        options.enabled = boolField(rule, "enabled");
    options.minSizeBytes = optionalNumberField(rule, "minSizeBytes");
    options.maxSizeBytes = optionalNumberField(rule, "maxSizeBytes");
    options.modifiedAfterMs = optionalNumberField(rule, "modifiedAfterMs");
    options.modifiedBeforeMs = optionalNumberField(rule, "modifiedBeforeMs");
    // The action and target go to the constructor of FilterRule, so their fallbacks are spelled
    // out here: {pattern: "*.tmp"} alone gives an enabled-by-default-options rule that excludes
    // and has the target `both`.
    const FilterAction action = has(rule, "action")
                                    ? enumField<FilterAction>(rule, "action", filterActionFromName)
                                    : FilterAction::exclude;
    const FilterTarget target = has(rule, "target")
                                    ? enumField<FilterTarget>(rule, "target", filterTargetFromName)
                                    : FilterTarget::both;
    // The initialisers run in the order written, so a wrong id or position is reported before the
    // rule's own validation can throw. A missing pattern is passed on as an empty text, and the
    // constructor decides about it.
    FilterRuleRecord record{
        .id = has(map, "id") ? textField(map, "id") : std::string(),
        .pairingId = has(map, "pairingId") ? textField(map, "pairingId") : std::string(),
        .position = has(map, "position")
                        ? wholeNumber(map.value(QStringLiteral("position")), "position")
                        : 0,
        .rule = FilterRule(action, has(rule, "pattern") ? textField(rule, "pattern") : "", target,
                           options),
    };
    return record;
}

// A field without a helper has `helper` undefined, while `defaultValue` is a text in every case.
QVariantMap toMap(const ProviderDescriptor& descriptor) {
    QVariantList fields;
    for (const ProviderField& field : descriptor.fields)
        fields.append(QVariantMap{
            {QStringLiteral("id"), name(field.id)},
            {QStringLiteral("label"), name(field.label)},
            {QStringLiteral("helper"), optionalText(field.helper)},
            {QStringLiteral("type"), name(toName(field.type))},
            {QStringLiteral("required"), field.required},
            {QStringLiteral("defaultValue"), name(field.defaultValue)},
            {QStringLiteral("secret"), field.secret},
        });
    return {
        {QStringLiteral("kind"), name(toName(descriptor.kind))},
        {QStringLiteral("kindTitle"), name(descriptor.kindTitle)},
        {QStringLiteral("tagline"), name(descriptor.tagline)},
        {QStringLiteral("prefixLabel"), name(descriptor.prefixLabel)},
        {QStringLiteral("prefixHelper"), name(descriptor.prefixHelper)},
        {QStringLiteral("fields"), fields},
    };
}

// Only ids in `counts` get a key, so QML reads undefined, not 0, for any other id.
QVariantMap toMap(const std::map<std::string, std::int64_t>& counts) {
    QVariantMap map;
    for (const auto& [id, count] : counts)
        map.insert(text(id), number(count));
    return map;
}

// Encoding first means that a document which does not validate throws before a map is built. The
// local `text` hides the function text() in this body.
QVariantMap toMap(const SetupDocument& document) {
    const std::string text = document.encode();  // throw the validation's ArgumentError
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().toVariantMap();
}

// The has() and type checks above play no part here: the map becomes JSON, and
// SetupDocument::parse alone decides what is acceptable. Callers therefore have to expect
// FormatError besides ArgumentError.
SetupDocument setupDocumentFrom(const QVariantMap& map) {
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson();
    return SetupDocument::parse(text.toStdString());  // throw FormatError, ArgumentError
}

}  // namespace wendlemark::state_maps
