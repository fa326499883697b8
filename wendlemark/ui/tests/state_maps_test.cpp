/*
 * Checks the conversions between the engine's records and the variant maps that QML and JavaScript
 * work with. toMap carries a record out; the reading functions take a map back and throw
 * ArgumentError for a value of the wrong kind instead of coercing it. Several tests build one
 * valid map and then spoil a single entry, so the order of the inserts decides which check is
 * reached.
 */
#include "ui/bridge/shared/state_maps.h"

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QJSValue>
#include <limits>

#include "ui/bridge/shared/app_settings_value.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

namespace maps = state_maps;

TEST(StateMapsTest, AbsentOptionalsBecomeUndefinedInJavaScript) {
    Pairing pairing;
    pairing.id = "p1";
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("p"),
                                      engine.toScriptValue(maps::toMap(pairing)));
    // The strict comparison matters: a null would pass a loose == but is a different value to a
    // script.
    EXPECT_TRUE(engine.evaluate(QStringLiteral("p.intervalMinutes === undefined")).toBool());
    pairing.intervalMinutes = 15;
    // The script holds a conversion of the earlier map, so a changed pairing has to be converted
    // and set again before it shows.
    engine.globalObject().setProperty(QStringLiteral("p"),
                                      engine.toScriptValue(maps::toMap(pairing)));
    EXPECT_TRUE(engine.evaluate(QStringLiteral("p.intervalMinutes === 15")).toBool());
}

TEST(StateMapsTest, SixtyFourBitFiguresCrossAsExactNumbers) {
    SyncReport report;
    report.startedAtMs = 1709629200123;
    report.bytesTransferred = (std::int64_t{1} << 53);  // 8 PiB: still exact as a double
    report.status = SyncStatus::partial;
    report.failures.push_back({"a/b.txt", "SocketError: reset", std::nullopt});
    const QVariantMap map = maps::toMap(report);
    EXPECT_EQ(map.value(QStringLiteral("startedAtMs")).typeId(), QMetaType::Double);
    EXPECT_EQ(map.value(QStringLiteral("startedAtMs")).toDouble(), 1709629200123.0);
    EXPECT_EQ(map.value(QStringLiteral("bytesTransferred")).toDouble(), 9007199254740992.0);
    EXPECT_EQ(map.value(QStringLiteral("status")).toString(), QStringLiteral("partial"));
    // Nested records cross as a list of maps, so a script reaches them by index and key.
    const QVariantMap failure = map.value(QStringLiteral("failures")).toList().at(0).toMap();
    EXPECT_EQ(failure.value(QStringLiteral("relPath")).toString(), QStringLiteral("a/b.txt"));
}

TEST(StateMapsTest, WholeNumbersAreCheckedOnTheWayIn) {
    // A whole number may arrive as a double or as an int, and 2^53 itself is still accepted.
    EXPECT_EQ(maps::wholeNumber(QVariant(1709629200123.0), "t"), 1709629200123);
    EXPECT_EQ(maps::wholeNumber(QVariant(-4), "t"), -4);
    EXPECT_EQ(maps::wholeNumber(QVariant(9007199254740992.0), "t"), 9007199254740992);
    // QVariant could turn the text 15 into 15 and true into 1, so the check has to look at the
    // stored type and not at whether a conversion succeeds.
    const QVariant refused[] = {
        QVariant(1.5),
        QVariant(18014398509481984.0),  // 2^54: no longer exact
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(QStringLiteral("15")),
        QVariant(true),
        QVariant(),
    };
    for (const QVariant& value : refused) {
        EXPECT_THROW(maps::wholeNumber(value, "intervalMinutes"), ArgumentError)
            << value.toString().toStdString();
    }
}

TEST(StateMapsTest, PairingsReadBackWithTheirEnumsAndAbsentFields) {
    Pairing pairing;
    pairing.id = "p1";
    pairing.name = "Photos";
    pairing.localPath = "/home/ann/Photos";
    pairing.accountId = "a1";
    pairing.remotePrefix = "photos";
    pairing.direction = "twoWay";
    pairing.scheduleKind = ScheduleKind::onChange;
    pairing.paused = true;
    pairing.concurrency = 2;
    QVariantMap map = maps::toMap(pairing);
    EXPECT_EQ(map.value(QStringLiteral("scheduleKind")).toString(), QStringLiteral("onChange"));
    // The enum crosses as its name and is looked up again here. The interval was never set, so it
    // must come back as nullopt and not as 0.
    const Pairing back = maps::pairingFrom(map);
    EXPECT_EQ(back.scheduleKind, ScheduleKind::onChange);
    EXPECT_EQ(back.intervalMinutes, std::nullopt);
    EXPECT_TRUE(back.paused);
    EXPECT_EQ(back.concurrency, 2);
    EXPECT_EQ(back.direction, "twoWay");

    // null from JavaScript is as absent as undefined.
    map.insert(QStringLiteral("intervalMinutes"), QVariant::fromValue(nullptr));
    EXPECT_EQ(maps::pairingFrom(map).intervalMinutes, std::nullopt);
    // Numbers from a script arrive as doubles; 30.0 is whole and fits the integer field.
    map.insert(QStringLiteral("intervalMinutes"), 30.0);
    EXPECT_EQ(maps::pairingFrom(map).intervalMinutes, 30);

    // A name outside the enum is refused instead of falling back to a default kind.
    map.insert(QStringLiteral("scheduleKind"), QStringLiteral("hourly"));
    EXPECT_THROW(maps::pairingFrom(map), ArgumentError);
    // The kind is made valid again first, so that the next refusal can only come from the text
    // given for the switch.
    map.insert(QStringLiteral("scheduleKind"), QStringLiteral("manual"));
    map.insert(QStringLiteral("paused"), QStringLiteral("yes"));
    EXPECT_THROW(maps::pairingFrom(map), ArgumentError);
}

TEST(StateMapsTest, SettingsChangeOnlyTheFieldsGiven) {
    AppSettings base;
    base.deviceName = "desk";
    base.backgroundSyncEnabled = false;
    // The base supplies every field that the map does not name: deviceName and
    // backgroundSyncEnabled keep their values, while locale and closeToTray are replaced.
    const AppSettings changed = maps::settingsFrom(
        {{QStringLiteral("locale"), QStringLiteral("ja")}, {QStringLiteral("closeToTray"), false}},
        base);
    EXPECT_EQ(changed.locale, AppLocale::ja);
    EXPECT_FALSE(changed.closeToTray);
    EXPECT_EQ(changed.deviceName, "desk");
    EXPECT_FALSE(changed.backgroundSyncEnabled);
    EXPECT_EQ(AppSettingsValue(changed).locale(), QStringLiteral("ja"));
    // An unknown locale name throws; the base's locale is not kept silently in its place.
    EXPECT_THROW(maps::settingsFrom({{QStringLiteral("locale"), QStringLiteral("xx")}}, base),
                 ArgumentError);
}

TEST(StateMapsTest, FieldValuesKeepTextsAndWriteSwitchesAndNumbersAsText) {
    const FieldValues values = maps::fieldValuesFrom({
        {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), 2222.0},
        {QStringLiteral("pathStyle"), true},
        {QStringLiteral("password"), QVariant()},
    });
    EXPECT_EQ(values.value("host"), "127.0.0.1");
    // The double 2222.0 is written without a decimal point.
    EXPECT_EQ(values.value("port"), "2222");
    EXPECT_EQ(values.value("pathStyle"), "true");
    // An absent value leaves its key out, which a reader can tell from a text that is present but
    // empty.
    EXPECT_FALSE(values.contains("password"));

    // A refusal names the field, never its value (which may be a secret).
    try {
        maps::fieldValuesFrom({{QStringLiteral("secretKey"), 12.75}});
        ADD_FAILURE() << "a fraction was read";
    } catch (const ArgumentError& e) {
        EXPECT_NE(std::string(e.what()).find("secretKey"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("12.75"), std::string::npos) << e.what();
    }
}

TEST(StateMapsTest, FilterRuleRecordsRoundTripAndKeepTheRulesOwnChecks) {
    // Two bounds are set and two left empty, and enabled is false, so the round trip covers both
    // present and absent fields.
    const FilterRuleRecord record{"p1:1", "p1", 3,
                                  FilterRule(FilterAction::include, "*.raw", FilterTarget::files,
                                             {.enabled = false,
                                              .minSizeBytes = 5'000'000'000,
                                              .maxSizeBytes = {},
                                              .modifiedAfterMs = 1709629200000,
                                              .modifiedBeforeMs = {}})};
    const QVariantMap map = maps::toMap(record);
    const QVariantMap rule = map.value(QStringLiteral("rule")).toMap();
    EXPECT_EQ(rule.value(QStringLiteral("action")).toString(), QStringLiteral("include"));
    // value() gives an invalid variant for a missing key as well as for an empty entry, so either
    // form of an absent bound passes.
    EXPECT_FALSE(rule.value(QStringLiteral("maxSizeBytes")).isValid());
    const FilterRuleRecord back = maps::filterRuleRecordFrom(map);
    EXPECT_EQ(back.id, "p1:1");
    EXPECT_EQ(back.position, 3);
    EXPECT_FALSE(back.rule.enabled());
    EXPECT_EQ(back.rule.minSizeBytes(), 5'000'000'000);
    EXPECT_EQ(back.rule.maxSizeBytes(), std::nullopt);
    EXPECT_EQ(back.rule.modifiedAfterMs(), 1709629200000);

    // The copied rule still carries its size and time bounds. Only the target changes, so the
    // refusal comes from the combination of folders with bounds.
    QVariantMap folderRule = rule;
    folderRule.insert(QStringLiteral("target"), QStringLiteral("folders"));
    QVariantMap refused = map;
    // Variant maps are values: changing folderRule does not touch the outer map, so it has to be
    // inserted again.
    refused.insert(QStringLiteral("rule"), folderRule);
    try {
        maps::filterRuleRecordFrom(refused);
        ADD_FAILURE() << "a folder rule with bounds was read";
    } catch (const ArgumentError& e) {
        // Other faults in the map throw ArgumentError too; the message shows that the rule's own
        // check was the one that refused.
        EXPECT_NE(std::string(e.what()).find(filter_rule_messages::kFolderRuleWithPredicates),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace wendlemark
