// The filter screens' C++: the rule form's save step and date bounds, the records the manager sends
// through a real notifier, the list model's changes and the cut rule line.
#include <gtest/gtest.h>

#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/filter_presets.h"
#include "state/filter_rules_notifier.h"
#include "ui/bridge/filters/filter_rule_edits.h"
#include "ui/bridge/filters/filter_rule_form.h"
#include "ui/bridge/filters/filter_rule_value.h"
#include "ui/bridge/filters/filter_rules_model.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/format/filter_rule_text.h"
#include "ui/format/times.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// ---- the rule form ----------------------------------------------------

FilterRuleFormInput input(const char* pattern) {
    // Only the pattern is given; the remaining fields keep their defaults, so each case below
    // shows just what it changes.
    return FilterRuleFormInput{.pattern = QString::fromUtf8(pattern)};
}

// Each row is refused by submitFilterRuleForm, which returns a variant of either the saved rule or
// the error. The order of its checks matters: a malformed size is reported even when the pattern
// is empty as well, so sizes are read before the pattern is judged.
TEST(FilterRuleFormTest, ARefusedSaveNamesTheMessageOfItsCause) {
    struct Row {
        const char* name;
        FilterRuleFormInput input;
        FilterRuleFormError error;
    };
    // Takes the input by value, lets the lambda change that copy and returns it, so a row that
    // differs in a field or two can still be written as a single expression.
    auto with = [](FilterRuleFormInput in, auto change) {
        change(in);
        return in;
    };
    const std::vector<Row> rows = {
        {"bad size", with(input("*.tmp"), [](auto& in) { in.minSize = "1,5 MB"; }),
         FilterRuleFormError::sizeFormatError},
        {"bad maximum", with(input("*.tmp"), [](auto& in) { in.maxSize = "10 M"; }),
         FilterRuleFormError::sizeFormatError},
        {"bad size beats empty pattern", with(input(""), [](auto& in) { in.maxSize = "1e3"; }),
         FilterRuleFormError::sizeFormatError},
        {"unparsable glob", input("[abc"), FilterRuleFormError::invalidGlobError},
        {"minimum above maximum",
         with(input("*.iso"),
              [](auto& in) {
                  // Both sizes parse on their own; only comparing them, 10 MB against 1 MB, makes
                  // the rule invalid. That separates this row from the two malformed sizes above.
                  in.minSize = "10 MB";
                  in.maxSize = "1 MB";
              }),
         FilterRuleFormError::filterRangeError},
        {"after later than before",
         with(input("*.iso"),
              [](auto& in) {
                  // The same range error as for sizes: 2000 as the lower date bound lies above
                  // 1000 as the upper one.
                  in.afterMs = 2000;
                  in.beforeMs = 1000;
              }),
         FilterRuleFormError::filterRangeError},
        {"empty pattern", input(""), FilterRuleFormError::filterPatternRequired},
        {"only white space", input("   "), FilterRuleFormError::filterPatternRequired},
        {"absolute", input("/etc/passwd"), FilterRuleFormError::filterPatternRequired},
        {"dot-dot segment", input("a/../b"), FilterRuleFormError::filterPatternRequired},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = submitFilterRuleForm(row.input);
        // Must be an ASSERT: std::get on the other alternative throws, which would hide the name
        // of the failing row behind an exception.
        ASSERT_TRUE(std::holds_alternative<FilterRuleFormError>(result));
        EXPECT_EQ(std::get<FilterRuleFormError>(result), row.error);
    }
}

// The rule's own checks throw exceptions, and filterRuleFormErrorOf turns them into form errors.
// The exception type alone is not enough, since two FormatErrors and three ArgumentErrors each
// lead to different results, so the message texts are part of the contract.
TEST(FilterRuleFormTest, EachRefusalOfTheRuleHasItsMessage) {
    using filter_rule_messages::kFolderRuleWithPredicates;
    using filter_rule_messages::kInvalidRanges;
    using filter_rule_messages::kUnsafePattern;
    // Changing this text where a size is parsed, without changing the mapping, would show a bad
    // size as some other error.
    EXPECT_EQ(filterRuleFormErrorOf(FormatError("Not a byte size")),
              FilterRuleFormError::sizeFormatError);
    EXPECT_EQ(filterRuleFormErrorOf(FormatError("Unclosed character class")),
              FilterRuleFormError::invalidGlobError);
    EXPECT_EQ(filterRuleFormErrorOf(ArgumentError(std::string(kFolderRuleWithPredicates))),
              FilterRuleFormError::folderMetadataError);
    EXPECT_EQ(filterRuleFormErrorOf(ArgumentError(std::string(kInvalidRanges))),
              FilterRuleFormError::filterRangeError);
    // This ArgumentError also carries the argument's name and value, and it must map the same way
    // as those built from a message alone.
    EXPECT_EQ(filterRuleFormErrorOf(ArgumentError(std::string(kUnsafePattern), "pattern", "/x")),
              FilterRuleFormError::filterPatternRequired);
    // A failure that has nothing to do with the rule has no form message, so the mapping gives
    // nullopt and the caller must handle it separately.
    EXPECT_EQ(filterRuleFormErrorOf(StateError("disk full")), std::nullopt);
}

TEST(FilterRuleFormTest, SavesTrimmedPatternBoundsAndEnabled) {
    // The blanks on both sides must be gone from the saved pattern; inside a glob they would be
    // matched literally.
    FilterRuleFormInput in = input("  *.iso ");
    in.action = FilterAction::include;
    // MB is decimal here: 1.048576 times 1,000,000 is exactly 1048576 bytes, the value expected
    // below. With 1024-based units the result would be larger.
    in.minSize = "1.048576 MB";
    in.maxSize = "1.048576 MB";  // equal bounds are a range
    // Equal dates are accepted just as equal sizes are, so a range is refused only when its lower
    // bound is strictly above its upper one.
    in.afterMs = 5000;
    in.beforeMs = 5000;
    in.enabled = false;
    const auto result = submitFilterRuleForm(in);
    ASSERT_TRUE(std::holds_alternative<FilterRule>(result));
    const FilterRule& rule = std::get<FilterRule>(result);
    EXPECT_EQ(rule.pattern(), "*.iso");
    EXPECT_EQ(rule.action(), FilterAction::include);
    EXPECT_EQ(rule.minSizeBytes(), 1048576);
    EXPECT_EQ(rule.maxSizeBytes(), 1048576);
    EXPECT_EQ(rule.modifiedAfterMs(), 5000);
    EXPECT_FALSE(rule.enabled());
}

// For a folder target the bounds are left out before they are read. If they were parsed first, the
// malformed minimum would end in sizeFormatError, and if they were kept, the rule would be refused
// as a folder rule with metadata conditions.
TEST(FilterRuleFormTest, AFolderRuleDropsEveryHiddenBoundEvenMalformedOnes) {
    FilterRuleFormInput in = input("node_modules");
    in.target = FilterTarget::folders;
    in.minSize = "not a size";
    in.maxSize = "5 MB";
    in.afterMs = 1000;
    const auto result = submitFilterRuleForm(in);
    ASSERT_TRUE(std::holds_alternative<FilterRule>(result));
    EXPECT_FALSE(std::get<FilterRule>(result).hasMetadataPredicates());
}

TEST(FilterRuleFormTest, ConditionsHiddenByTheSwitchAreSaved) {
    FilterRuleFormModel model;
    // An invalid QVariant stands for "no rule to edit" and yields the state of a new rule, which
    // the test then changes key by key as the screen would.
    QVariantMap state = model.initialState(QVariant());
    state["pattern"] = QStringLiteral("*.iso");
    // Units are read without regard to case and without needing a space: "2kb" is 2 times 1000, so
    // 2000 bytes.
    state["minSize"] = QStringLiteral("2kb");
    // Given as a double, which is how QML holds numbers. Milliseconds of this size are far below
    // 2^53, so the conversion to an integer loses nothing.
    state["afterMs"] = 1709593200000.0;
    // The switch only hides the inputs. Unlike a folder target, it does not drop the bounds, so
    // what was typed before it was turned off still counts.
    state["advanced"] = false;
    const QVariantMap saved = model.submit(state);
    ASSERT_TRUE(saved.value("ok").toBool()) << saved.value("error").toString().toStdString();
    const QVariantMap rule = saved.value("value").toMap();
    EXPECT_EQ(rule.value("minSizeBytes").toLongLong(), 2000);
    EXPECT_EQ(rule.value("modifiedAfterMs").toLongLong(), 1709593200000);

    // Hidden, a malformed size is still read, and refused.
    state["minSize"] = QStringLiteral("10 M");
    EXPECT_EQ(model.submit(state).value("error").toString(), QStringLiteral("sizeFormatError"));
}

TEST(FilterRuleFormTest, AnEditedRuleOpensWithItsValuesAndSavesThemUnchanged) {
    FilterRuleFormModel model;
    // One size bound and one date bound are set and the other two left out, so the round trip
    // covers both a present and an absent bound of each sort.
    const FilterRule edited(
        FilterAction::exclude, "*.bak", FilterTarget::files,
        {.enabled = false, .minSizeBytes = 1048576, .modifiedBeforeMs = 1709593200000});
    const QVariantMap edit = filterRuleToMap(edited);
    const QVariantMap state = model.initialState(QVariant::fromValue(FilterRuleValue(edited)));
    // The size text must be exact, not rounded for display. Shown as "1 MB", it would be read back
    // as 1000000 and saving an untouched form would change the rule by 48576 bytes.
    EXPECT_EQ(state.value("minSize").toString(), QStringLiteral("1.048576 MB"));
    EXPECT_EQ(state.value("maxSize").toString(), QString());
    // The rule has bounds, so the form opens with them visible; the new rule further down has none
    // and opens with them hidden.
    EXPECT_TRUE(state.value("advanced").toBool());
    EXPECT_FALSE(state.value("enabled").toBool());
    const QVariantMap saved = model.submit(state);
    ASSERT_TRUE(saved.value("ok").toBool()) << saved.value("error").toString().toStdString();
    // Compares the whole map, so a bound that was absent must not come back as zero or as an empty
    // value.
    EXPECT_EQ(saved.value("value").toMap(), edit);

    const QVariantMap fresh = model.initialState(QVariant());
    EXPECT_EQ(fresh.value("action").toString(), QStringLiteral("exclude"));
    EXPECT_EQ(fresh.value("target").toString(), QStringLiteral("files"));
    EXPECT_FALSE(fresh.value("advanced").toBool());
    EXPECT_TRUE(fresh.value("enabled").toBool());
    // A new form is not valid as it stands: its pattern is empty, and submitting it untouched is
    // refused.
    EXPECT_EQ(model.submit(fresh).value("error").toString(),
              QStringLiteral("filterPatternRequired"));
}

// Runs a test in the Europe/Berlin time zone, so that local midnights have known values and a
// change of clocks falls inside the tested days. The previous zone is put back afterwards.
class FilterRuleBerlinTime : public ::testing::Test {
protected:
    FilterRuleBerlinTime() {
        const char* tz = std::getenv("TZ");
        // Copied into a string at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        if (tz != nullptr)
            saved_ = tz;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library read TZ again; changing the environment variable alone need not
        // affect conversions that follow.
        tzset();
    }
    // The environment belongs to the whole process, so without this the tests that run later would
    // also be in Berlin time.
    ~FilterRuleBerlinTime() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all. That differs from TZ set to an empty string, so the
    // destructor unsets the variable instead of writing "".
    std::optional<std::string> saved_;
};

TEST_F(FilterRuleBerlinTime, APickedDayIsLocalMidnightAlsoOnTheDayTheClocksChange) {
    // 2024-03-31 begins in winter time (UTC+1): 2024-03-30 23:00 UTC.
    EXPECT_EQ(localMidnightMs(2024, 3, 31), 1711839600000);
    // Summer time (UTC+2) the day after.
    EXPECT_EQ(localMidnightMs(2024, 4, 1), 1711922400000);
    // The label is the inverse of localMidnightMs in the same zone; read as UTC, this instant
    // would still be 2024-03-30.
    EXPECT_EQ(localDateLabel(1711839600000), QStringLiteral("2024-03-31"));
    EXPECT_EQ(localDateLabel(localMidnightMs(1990, 1, 1)), QStringLiteral("1990-01-01"));
}

TEST_F(FilterRuleBerlinTime, ThePickerOpensOnAStoredBoundClampedIntoItsRange) {
    // 2024-03-05 09:00 UTC, well inside the pickable range, so none of the results below is
    // clamped because of it.
    const std::int64_t now = 1709629200000;
    EXPECT_EQ(pickerStartMs(std::nullopt, now), now);
    EXPECT_EQ(pickerStartMs(1711839600000, now), 1711839600000);
    // About 158 years before 1970, so it is raised to the first pickable day. The next value lies
    // hundreds of thousands of years ahead and is lowered to the last one.
    EXPECT_EQ(pickerStartMs(-5000000000000, now), firstPickableMs());
    EXPECT_EQ(pickerStartMs(9000000000000000, now), lastPickableMs());
    EXPECT_EQ(localDateLabel(lastPickableMs()), QStringLiteral("2100-01-01"));
}

// ---- records through the real notifier ------------------------------------

FilterRule exclude(const std::string& pattern, bool enabled = true) {
    return FilterRule(FilterAction::exclude, pattern, FilterTarget::files, {.enabled = enabled});
}

// Gives each test a fresh database file with one pairing and three rules, a, b and c at positions
// 0 to 2. Tests compute a new list with filter_rule_edits, hand it to the notifier and then
// compare both the notifier's state and the stored rows.
class FilterRuleEditsTest : public ::testing::Test {
protected:
    FilterRuleEditsTest()
        : database_(sqlite::Database(dir_.filePath(QStringLiteral("w.db")).toStdString())) {
        database_.insertPairing(Pairing{.id = "p1",
                                        .name = "Docs",
                                        .localPath = "/home/user/docs",
                                        .accountId = "acc",
                                        .remotePrefix = "docs",
                                        .direction = "twoWay",
                                        .scheduleKind = ScheduleKind::manual,
                                        .intervalMinutes = std::nullopt,
                                        .paused = false,
                                        .concurrency = 4});
        // Created only now, after the pairing it is bound to has been inserted; that is why the
        // member is an optional and not built in the initializer list.
        notifier_.emplace(database_, "p1");
        notifier_->replace({record("a", 0, "A"), record("b", 1, "B"), record("c", 2, "C")});
    }

    static FilterRuleRecord record(const std::string& id, std::int64_t position,
                                   const std::string& pattern) {
        // Ids are lower case and patterns upper case, so a row such as "a:A@2" shows that the rule
        // moved together with its id.
        return FilterRuleRecord{
            .id = id, .pairingId = "p1", .position = position, .rule = exclude(pattern)};
    }

    // "id:pattern@position" of each stored row, in stored order.
    std::vector<std::string> stored() {
        std::vector<std::string> rows;
        // Reads from the database and not from the notifier, so a change that reached only the
        // state in memory would be noticed.
        for (const FilterRuleRecord& r : database_.listFilterRules("p1"))
            rows.push_back(r.id + ":" + r.rule.pattern() + "@" + std::to_string(r.position));
        return rows;
    }

    // The order of these members matters. The database path is taken from the directory, so the
    // directory must be built first; on destruction the notifier goes before the database, and the
    // database before its directory is deleted.
    QTemporaryDir dir_;
    AppDatabase database_;
    std::optional<FilterRulesNotifier> notifier_;
};

using Rows = std::vector<std::string>;

TEST_F(FilterRuleEditsTest, DraggingTheFirstBelowTheLastStoresTheNewOrder) {
    // move only computes the new order of ids, here b, c, a; reorder is what stores it and
    // renumbers the positions from 0.
    notifier_->reorder(filter_rule_edits::move(notifier_->state(), 0, 2));
    EXPECT_EQ(stored(), (Rows{"b:B@0", "c:C@1", "a:A@2"}));
    EXPECT_EQ(notifier_->state()[2].id, "a");
    EXPECT_EQ(filter_rule_edits::move(notifier_->state(), 2, 0),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(FilterRuleEditsTest, RemovingRenumbersAndTogglingChangesOnlyThatRule) {
    // Index 1 is b. The rule c moves from position 2 to 1, so removal leaves no gap in the
    // numbering.
    notifier_->replace(filter_rule_edits::removeAt(notifier_->state(), "p1", 1));
    EXPECT_EQ(stored(), (Rows{"a:A@0", "c:C@1"}));

    const auto& shown = notifier_->state();
    // Only the rule at index 1 is replaced, by a copy of itself with enabled turned off; its id
    // and position stay, as the last check of the stored rows shows.
    notifier_->replace(filter_rule_edits::replaceAt(
        shown, "p1", 1, filter_rule_edits::withEnabled(shown[1].rule, false)));
    ASSERT_EQ(notifier_->state().size(), 2U);
    EXPECT_TRUE(notifier_->state()[0].rule.enabled());
    EXPECT_FALSE(notifier_->state()[1].rule.enabled());
    EXPECT_EQ(notifier_->state()[1].rule.pattern(), "C");
    EXPECT_EQ(stored(), (Rows{"a:A@0", "c:C@1"}));
}

TEST_F(FilterRuleEditsTest, AppendingGivesNewVersion4IdsAfterTheShownRules) {
    notifier_->replace(filter_rule_edits::append(notifier_->state(), "p1", {exclude("*.iso")}));
    const auto& rules = notifier_->state();
    ASSERT_EQ(rules.size(), 4U);
    // The three shown rules hold positions 0 to 2, so the first appended one gets 3.
    EXPECT_EQ(rules[3].position, 3);
    EXPECT_EQ(rules[3].rule.pattern(), "*.iso");
    const QUuid id = QUuid::fromString(QString::fromStdString(rules[3].id));
    EXPECT_FALSE(id.isNull());
    // QUuid::Random is Qt's name for version 4.
    EXPECT_EQ(id.version(), QUuid::Random);
    // 32 hex digits and 4 hyphens make 36 characters; Qt's default text form adds braces and would
    // give 38.
    EXPECT_EQ(rules[3].id.size(), 36U);  // standard text form, no braces
}

TEST_F(FilterRuleEditsTest, APresetIntoAnEmptyListStoresItsRulesFromZero) {
    // Clears the three rules of the fixture, so the numbering has to start at 0 and cannot
    // continue from earlier positions.
    notifier_->replace({});
    const auto& presets = filterPresets();
    const auto system = std::find_if(presets.begin(), presets.end(),
                                     [](auto& p) { return p.name == "System files"; });
    // Stops here if the preset is renamed; the end iterator must not be dereferenced below.
    ASSERT_NE(system, presets.end());
    notifier_->replace(filter_rule_edits::append(notifier_->state(), "p1", system->rules));
    ASSERT_EQ(notifier_->state().size(), 3U);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(notifier_->state()[i].position, static_cast<std::int64_t>(i));
    EXPECT_EQ(notifier_->state()[0].rule.pattern(), ".DS_Store");
}

TEST_F(FilterRuleEditsTest, ARefusedListChangesNeitherDatabaseNorCell) {
    const Rows before = stored();
    // Connected after the fixture has stored its rules, so only signals from the two refused calls
    // would be counted.
    QSignalSpy changes(&*notifier_, &FilterRulesNotifier::changed);
    // Starts from a list that is valid as it stands, so the duplicate id set on the next line is
    // the only reason for refusal.
    auto twice = filter_rule_edits::renumbered(notifier_->state(), "p1");
    twice[2].id = "a";
    EXPECT_THROW(notifier_->replace(twice), ArgumentError);
    // An order must name each rule: with "c" left out it is refused rather than taken as a
    // removal.
    EXPECT_THROW(notifier_->reorder({"a", "b"}), ArgumentError);
    EXPECT_EQ(stored(), before);
    ASSERT_EQ(notifier_->state().size(), 3U);
    EXPECT_EQ(notifier_->state()[2].id, "c");
    EXPECT_EQ(changes.count(), 0);
}

// QML cannot catch C++ exceptions, so this wrapper returns a map: "ok" with either the new list
// under "value" or a text under "error". It covers an index past the end, a negative one, a null
// model and an invalid rule.
TEST(FilterRuleEditsQmlTest, RefusalsComeBackAsResultsNotExceptions) {
    FilterRuleEdits edits;
    FilterRulesModel shown;
    shown.setRecords(
        {FilterRuleRecord{.id = "a", .pairingId = "p1", .position = 0, .rule = exclude("A")}});
    EXPECT_FALSE(edits.removeAt(&shown, "p1", 5).value("ok").toBool());
    EXPECT_FALSE(edits.move(&shown, -1, 0).value("ok").toBool());
    EXPECT_FALSE(edits.move(nullptr, 0, 0).value("ok").toBool());
    // Built from a valid rule so that just the absolute pattern is wrong; the map has to be turned
    // back into a rule, and that step refuses it.
    QVariantMap badRule = filterRuleToMap(exclude("x"));
    badRule["pattern"] = QStringLiteral("/abs");
    const QVariantMap refused = edits.append(&shown, "p1", {badRule});
    EXPECT_FALSE(refused.value("ok").toBool());
    EXPECT_FALSE(refused.value("error").toString().isEmpty());
    const QVariantMap toggled = edits.setEnabledAt(&shown, "p1", 0, false);
    ASSERT_TRUE(toggled.value("ok").toBool());
    EXPECT_FALSE(toggled.value("value").toList()[0].toMap()["rule"].toMap()["enabled"].toBool());
}

// ---- the list model -----------------------------------------------------

TEST(FilterRuleValueTest, ReadsTheRuleByItsNamesAndAMissingBoundAsUndefined) {
    // Only the maximum size is set, so the same value shows how a present bound and an absent one
    // are read.
    const FilterRuleValue value(FilterRule(FilterAction::include, "renders/*.psd",
                                           FilterTarget::files,
                                           {.enabled = false, .maxSizeBytes = 10000000}));
    EXPECT_EQ(value.action(), QStringLiteral("include"));
    EXPECT_EQ(value.pattern(), QStringLiteral("renders/*.psd"));
    EXPECT_EQ(value.target(), QStringLiteral("files"));
    EXPECT_FALSE(value.enabled());
    // An invalid QVariant arrives in QML as undefined, which keeps "no bound" distinct from a
    // bound of 0.
    EXPECT_FALSE(value.minSizeBytes().isValid());
    // The bound is handed over as a double, the number type of JavaScript.
    EXPECT_EQ(value.maxSizeBytes(), QVariant(10000000.0));
    EXPECT_FALSE(value.modifiedAfterMs().isValid());

    // Outside the rows: no rule, every field empty.
    FilterRulesModel model;
    // The model has no rows, so even row 0 is outside. The getters must cope with the null rule
    // and return empty values.
    const FilterRuleValue none = model.ruleAt(0);
    EXPECT_EQ(none.rule(), nullptr);
    EXPECT_EQ(none.pattern(), QString());
    EXPECT_FALSE(none.enabled());
    EXPECT_EQ(model.idAt(-1), QString());
    EXPECT_EQ(model.indexOf(QStringLiteral("a")), -1);
}

// Builds a list whose positions count up from 0 in the order given. The id doubles as the pattern,
// so a row is identified by one letter.
std::vector<FilterRuleRecord> records(std::initializer_list<std::pair<const char*, bool>> rows) {
    std::vector<FilterRuleRecord> list;
    int position = 0;
    for (const auto& [id, enabled] : rows) {
        list.push_back(FilterRuleRecord{
            .id = id, .pairingId = "p1", .position = position++, .rule = exclude(id, enabled)});
    }
    return list;
}

// "id@position" and "+" (on) or "-" (off) of each record.
std::vector<std::string> described(const std::vector<FilterRuleRecord>& list) {
    std::vector<std::string> rows;
    for (const FilterRuleRecord& r : list)
        rows.push_back(r.id + "@" + std::to_string(r.position) + (r.rule.enabled() ? "+" : "-"));
    return rows;
}

// The same of what each row of the model gives QML.
std::vector<std::string> shownRows(const FilterRulesModel& model) {
    std::vector<std::string> rows;
    // Goes through index and data as a view does, so a role that lags behind records() would be
    // noticed. The number printed is the row itself, which equals described only if each record's
    // position matches its row.
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        const auto rule = model.data(at, FilterRulesModel::RuleRole).value<FilterRuleValue>();
        rows.push_back(model.data(at, FilterRulesModel::RuleIdRole).toString().toStdString() + "@" +
                       std::to_string(i) + (rule.enabled() ? "+" : "-"));
    }
    return rows;
}

// Counts the model's signals from the moment it is built. It must be created after the first
// setRecords, or filling the empty model would be counted too.
struct ModelSpies {
    explicit ModelSpies(FilterRulesModel& m)
        : moved(&m, &QAbstractItemModel::rowsMoved),
          removed(&m, &QAbstractItemModel::rowsRemoved),
          inserted(&m, &QAbstractItemModel::rowsInserted),
          changed(&m, &QAbstractItemModel::dataChanged),
          reset(&m, &QAbstractItemModel::modelReset) {}
    QSignalSpy moved, removed, inserted, changed, reset;
};

TEST(FilterRulesModelTest, AReReadListArrivesAsTheSmallestChange) {
    struct Row {
        const char* name;
        std::vector<FilterRuleRecord> next;
        int moved, removed, inserted, changed;
    };
    // A change is expected for each kept rule whose position or switch differs. Dragging a behind
    // c renumbers a, b and c but not d, hence 3; dragging d to the top renumbers all 4; removing b
    // renumbers c and d, hence 2. The two appended rows arrive in one insertion signal.
    const std::vector<Row> rows = {
        {"first dragged to the end", records({{"b", true}, {"c", true}, {"a", true}, {"d", true}}),
         1, 0, 0, 3},
        {"last dragged to the top", records({{"d", true}, {"a", true}, {"b", true}, {"c", true}}),
         1, 0, 0, 4},
        {"one switched off", records({{"a", true}, {"b", false}, {"c", true}, {"d", true}}), 0, 0,
         0, 1},
        {"one swiped away", records({{"a", true}, {"c", true}, {"d", true}}), 0, 1, 0, 2},
        {"two appended",
         records({{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", true}, {"f", true}}), 0,
         0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FilterRulesModel model;
        model.setRecords(records({{"a", true}, {"b", true}, {"c", true}, {"d", true}}));
        ModelSpies spies(model);
        model.setRecords(row.next);
        // A reset would make a view rebuild its rows and lose their state, so the model has to
        // express each difference as moves, removals, insertions and changes.
        EXPECT_EQ(spies.reset.count(), 0);
        EXPECT_EQ(spies.moved.count(), row.moved);
        EXPECT_EQ(spies.removed.count(), row.removed);
        EXPECT_EQ(spies.inserted.count(), row.inserted);
        EXPECT_EQ(spies.changed.count(), row.changed);
        EXPECT_EQ(described(model.records()), described(row.next));
        EXPECT_EQ(shownRows(model), described(row.next));
    }
}

TEST(FilterRulesModelTest, AnyOtherReorderingStillEndsAtTheNewList) {
    FilterRulesModel model;
    model.setRecords(records({{"a", true}, {"b", true}, {"c", true}, {"d", true}}));
    // Combines several edits: c goes, x is new, d moves to the top, and a and b swap. Only the
    // final list and the absence of a reset are required, not how many signals it takes.
    const auto next = records({{"d", true}, {"x", true}, {"b", true}, {"a", true}});
    ModelSpies spies(model);
    model.setRecords(next);
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_EQ(described(model.records()), described(next));
    EXPECT_EQ(shownRows(model), described(next));
}

// ---- the rule line --------------------------------------------------------

TEST(FilterRuleTextTest, ALongPatternIsCutToTwoLinesAndEscaped) {
    // Sizes are set in pixels and not in points, so the measured widths do not depend on the
    // screen's resolution.
    QFont head;
    head.setPixelSize(14);
    QFont mono(QStringLiteral("monospace"));
    mono.setPixelSize(13);
    const QString headText = QStringLiteral("Exclude files matching ");
    // The width is 300 pixels and the limit 2 lines. A pattern that fits behind the head text
    // comes back unchanged, without an ellipsis.
    EXPECT_EQ(cutFilterRulePattern(headText, QStringLiteral("*.tmp"), head, mono, 300, 2),
              QStringLiteral("*.tmp"));
    const QString longPattern = QString(300, QLatin1Char('x'));
    const QString cut = cutFilterRulePattern(headText, longPattern, head, mono, 300, 2);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u2026")));
    EXPECT_LT(cut.size(), 200);
    // chopped(1) takes off the ellipsis, a single UTF-16 unit; what is left must be an unaltered
    // beginning of the pattern.
    EXPECT_TRUE(longPattern.startsWith(cut.chopped(1)));
    // The pattern is user text placed into rich text, so its markup characters must be escaped to
    // be displayed and not interpreted.
    const QString html = filterRuleLineHtml(headText, QStringLiteral("<b>x & y"), head, mono, 300);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;x &amp; y")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>x")));
    // Without pre-wrap, rich text would collapse runs of spaces, and a pattern containing two in a
    // row would be shown wrongly.
    EXPECT_TRUE(html.contains(QStringLiteral("white-space:pre-wrap")));
}

TEST(FilterRuleTextTest, AnEmojiIsNeverSplitByTheCut) {
    QFont font;
    font.setPixelSize(13);
    QString pattern;
    // Each emoji takes two UTF-16 units, a surrogate pair, so the pattern has 400 units and cannot
    // fit.
    for (int i = 0; i < 200; ++i)
        pattern += QStringLiteral("\U0001F600");
    const QString cut =
        cutFilterRulePattern(QStringLiteral("Exclude "), pattern, font, font, 200, 2);
    ASSERT_TRUE(cut.endsWith(QStringLiteral("\u2026")));
    // An odd count would mean that the cut fell between the two halves of a pair.
    EXPECT_EQ(cut.chopped(1).size() % 2, 0);
}

}  // namespace
}  // namespace wendlemark
