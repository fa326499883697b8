// The records of the core as plain maps and lists with the records' own
// field names, enums by name, times and 64-bit figures as JavaScript
// numbers, absent optional values as undefined: what QML hands back (a form's
// record, a setup) and the bridge answers that are still maps. The records
// the screens read are typed values (ui/bridge/*_value.h).
//
// Readers (the *From functions) take what QML sends: a missing field of a
// record keeps the default of the record (or of `base`), undefined and null
// count as missing, a number must be a whole number JavaScript can hold
// exactly, an enum must be one of its names. Anything else throws
// ArgumentError naming the field. No secret is read or written here except
// through fieldValuesFrom, whose result the caller hands to the keychain.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/account.h"
#include "data/app_settings.h"
#include "data/field_values.h"
#include "data/filter_rule_record.h"
#include "data/pairing.h"
#include "data/pairing_report.h"
#include "data/provider_kinds.h"
#include "data/setup_document.h"
#include "model/sync_report.h"

namespace wendlemark::state_maps {

// Text and numbers.
QString text(const std::string& value);
std::string textOf(const QVariant& value);
// A 64-bit figure as a JavaScript number; none as undefined.
QVariant number(std::int64_t value);
QVariant number(const std::optional<std::int64_t>& value);
// Undefined and null.
bool isAbsent(const QVariant& value);
// A whole number that a double holds exactly (|n| <= 2^53).
// throw ArgumentError naming `field`
std::int64_t wholeNumber(const QVariant& value, const char* field);

// The result of a synchronous operation: {ok: true, value} or {ok: false,
// error}.
QVariantMap okResult(const QVariant& value = {});
QVariantMap failedResult(const QString& error);

// `base` with the fields the map has.
AppSettings settingsFrom(const QVariantMap& map, const AppSettings& base);

QVariantMap toMap(const Account& account);
Account accountFrom(const QVariantMap& map);
// Field id -> text, in the map's order (of keys); absent values are left out.
FieldValues fieldValuesFrom(const QVariantMap& map);

QVariantMap toMap(const Pairing& pairing);
Pairing pairingFrom(const QVariantMap& map);

QVariantMap toMap(const SyncReport& report);
QVariantMap toMap(const PairingReport& entry);

QVariantMap toMap(const FilterRuleRecord& record);
// throw ArgumentError (also the rule's own validation), FormatError (a
//   pattern the glob parser refuses)
FilterRuleRecord filterRuleRecordFrom(const QVariantMap& map);

QVariantMap toMap(const ProviderDescriptor& descriptor);

// Lists and maps of records.
template <typename T>
QVariantList toList(const std::vector<T>& records) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(records.size()));
    for (const T& record : records)
        list.append(toMap(record));
    return list;
}
QVariantMap toMap(const std::map<std::string, std::int64_t>& counts);

// A whole setup as the map of its JSON form, and back.
// throw ArgumentError (a document that does not validate)
QVariantMap toMap(const SetupDocument& document);
// throw FormatError, ArgumentError
SetupDocument setupDocumentFrom(const QVariantMap& map);

}  // namespace wendlemark::state_maps
