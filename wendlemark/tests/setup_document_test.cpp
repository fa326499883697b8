#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "setup_test_support.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using Json = nlohmann::ordered_json;
using test::sampleDocument;
using test::setupTime;

Json sampleJson() {
    return Json::parse(sampleDocument().encode());
}

// The text form of what parse raises, or "<no error>".
std::string parseError(const std::string& text) {
    try {
        SetupDocument::parse(text);
        return "<no error>";
    } catch (const FormatError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("<not a format error> ") + e.what();
    }
}

std::string validateError(const SetupDocument& doc) {
    try {
        doc.validate();
        return "<no error>";
    } catch (const ArgumentError& e) {
        return e.what();
    }
}

std::string wrapped(const std::string& argumentText) {
    return "FormatException: Invalid setup document: " + argumentText;
}

TEST(SetupDocumentTest, ReadingErrorsNameTheMemberAndPhrase) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        std::string text;
    };
    const std::string F = "FormatException: ";
    const Case cases[] = {
        {"version 3", [](Json& j) { j["version"] = 3; }, F + "Unsupported setup version"},
        {"version 2.0", [](Json& j) { j["version"] = 2.0; }, F + "version must be an integer"},
        {"version text", [](Json& j) { j["version"] = "2"; }, F + "version must be an integer"},
        {"version 2^63", [](Json& j) { j["version"] = 9223372036854775808ull; },
         F + "version must be an integer"},
        {"missing format", [](Json& j) { j.erase("format"); }, F + "format must be a string"},
        {"other format", [](Json& j) { j["format"] = "other"; }, F + "Unsupported setup format"},
        {"not an object", [](Json& j) { j = Json::array(); }, F + "document must be an object"},
        {"exportedAt number", [](Json& j) { j["exportedAt"] = 5; },
         F + "exportedAt must be a string"},
        {"exportedAt text", [](Json& j) { j["exportedAt"] = "yesterday"; },
         F + "Invalid date format"},
        {"settings missing", [](Json& j) { j.erase("settings"); },
         F + "settings must be an object"},
        {"settings flag", [](Json& j) { j["settings"]["notificationsEnabled"] = "yes"; },
         F + "notificationsEnabled must be a boolean"},
        {"settings theme case", [](Json& j) { j["settings"]["themeMode"] = "Dark"; },
         F + "themeMode is invalid"},
        {"settings theme type", [](Json& j) { j["settings"]["themeMode"] = 1; },
         F + "themeMode must be a string"},
        {"accounts object", [](Json& j) { j["accounts"] = Json::object(); },
         F + "accounts must be an array"},
        {"account element", [](Json& j) { j["accounts"][0] = 5; }, F + "account must be an object"},
        {"account id", [](Json& j) { j["accounts"][0]["id"] = 5; },
         F + "account.id must be a string"},
        {"account label", [](Json& j) { j["accounts"][1].erase("label"); },
         F + "account.label must be a string"},
        {"account kind", [](Json& j) { j["accounts"][0]["kind"] = "ftp"; },
         F + "account.kind is invalid"},
        {"account settings", [](Json& j) { j["accounts"][0]["settings"] = Json::array(); },
         F + "account.settings must be an object"},
        {"account setting value", [](Json& j) { j["accounts"][0]["settings"]["port"] = 22; },
         F + "account.settings.port must be a string"},
        {"pairings", [](Json& j) { j.erase("pairings"); }, F + "pairings must be an array"},
        {"pairing element", [](Json& j) { j["pairings"][1] = "x"; },
         F + "pairing must be an object"},
        {"pairing direction type", [](Json& j) { j["pairings"][0]["direction"] = 1; },
         F + "pairing.direction must be a string"},
        {"schedule case", [](Json& j) { j["pairings"][0]["scheduleKind"] = "Manual"; },
         F + "pairing.scheduleKind is invalid"},
        {"interval fraction", [](Json& j) { j["pairings"][0]["intervalMinutes"] = 1.5; },
         F + "pairing.intervalMinutes must be an integer"},
        {"paused", [](Json& j) { j["pairings"][0]["paused"] = 0; },
         F + "pairing.paused must be a boolean"},
        {"concurrency", [](Json& j) { j["pairings"][0]["concurrency"] = "4"; },
         F + "pairing.concurrency must be an integer"},
        {"filters object", [](Json& j) { j["pairings"][0]["filters"] = Json::object(); },
         F + "pairing.filters must be an array"},
        {"filter element", [](Json& j) { j["pairings"][0]["filters"][0] = "x"; },
         F + "filter must be an object"},
        {"filter position", [](Json& j) { j["pairings"][0]["filters"][0]["position"] = "0"; },
         F + "filter.position must be an integer"},
        {"filter action", [](Json& j) { j["pairings"][0]["filters"][0]["action"] = "drop"; },
         F + "filter.action is invalid"},
        {"filter bound", [](Json& j) { j["pairings"][0]["filters"][1]["maxSizeBytes"] = 1e3; },
         F + "filter.maxSizeBytes must be an integer"},
        // The first failing read of an element decides.
        {"first read wins",
         [](Json& j) {
             j["pairings"][0]["id"] = 1;
             j["pairings"][0]["concurrency"] = "x";
         },
         F + "pairing.id must be a string"},
        // Rule construction errors: argument errors wrapped, glob errors as they are.
        {"unsafe pattern", [](Json& j) { j["pairings"][0]["filters"][0]["pattern"] = "/abs"; },
         wrapped("Invalid argument (pattern): must be a safe relative glob: \"/abs\"")},
        {"folder rule bounds", [](Json& j) { j["pairings"][0]["filters"][0]["minSizeBytes"] = 0; },
         wrapped("Invalid argument(s): folder rules cannot have metadata predicates")},
        {"ranges", [](Json& j) { j["pairings"][0]["filters"][1]["minSizeBytes"] = 10'000'000'000; },
         wrapped("Invalid argument(s): filter ranges are invalid")},
        // Validation, wrapped.
        {"duplicate account", [](Json& j) { j["accounts"][1]["id"] = "acc-1"; },
         wrapped("Invalid argument(s): Account IDs must be unique and non-empty")},
        {"empty account id", [](Json& j) { j["accounts"][1]["id"] = ""; },
         wrapped("Invalid argument(s): Account IDs must be unique and non-empty")},
        {"duplicate pairing", [](Json& j) { j["pairings"][1]["id"] = "p-1"; },
         wrapped("Invalid argument(s): Pairing IDs must be unique and non-empty")},
        {"missing account", [](Json& j) { j["pairings"][1]["accountId"] = "acc-9"; },
         wrapped("Invalid argument(s): Pairing references a missing account")},
        {"direction case", [](Json& j) { j["pairings"][1]["direction"] = "Push"; },
         wrapped("Invalid argument(s): Pairing values are invalid")},
        {"concurrency 3", [](Json& j) { j["pairings"][1]["concurrency"] = 3; },
         wrapped("Invalid argument(s): Pairing values are invalid")},
        {"manual with interval",
         [](Json& j) {
             j["pairings"][1]["scheduleKind"] = "manual";
             j["pairings"][1]["intervalMinutes"] = 15;
         },
         wrapped("Invalid argument(s): Pairing values are invalid")},
        {"interval 0", [](Json& j) { j["pairings"][0]["intervalMinutes"] = 0; },
         wrapped("Invalid argument(s): Pairing values are invalid")},
        {"duplicate rule across pairings",
         [](Json& j) {
             Json rule = j["pairings"][0]["filters"][0];
             j["pairings"][1]["filters"] = Json::array({rule});
         },
         wrapped("Invalid argument(s): Filter rule IDs and pairing references must be valid")},
        {"empty rule id", [](Json& j) { j["pairings"][0]["filters"][1]["id"] = ""; },
         wrapped("Invalid argument(s): Filter rule IDs and pairing references must be valid")},
        {"positions 0 and 2", [](Json& j) { j["pairings"][0]["filters"][1]["position"] = 2; },
         wrapped("Invalid argument(s): Filter rule positions must be contiguous")},
        // A setup file must not point a pairing outside its account's root or
        // at a folder relative to wherever the application runs.
        {"prefix ..", [](Json& j) { j["pairings"][0]["remotePrefix"] = "photos/../../other"; },
         wrapped("Invalid argument (remotePrefix): must not contain \".\" or \"..\" segments: "
                 "\"photos/../../other\"")},
        {"prefix .", [](Json& j) { j["pairings"][0]["remotePrefix"] = "./photos"; },
         wrapped("Invalid argument (remotePrefix): must not contain \".\" or \"..\" segments: "
                 "\"./photos\"")},
        {"prefix bare ..", [](Json& j) { j["pairings"][0]["remotePrefix"] = ".."; },
         wrapped("Invalid argument (remotePrefix): must not contain \".\" or \"..\" segments: "
                 "\"..\"")},
        {"relative local path", [](Json& j) { j["pairings"][0]["localPath"] = "Pictures"; },
         wrapped("Invalid argument (localPath): must be an absolute path: \"Pictures\"")},
        {"empty local path", [](Json& j) { j["pairings"][0]["localPath"] = ""; },
         wrapped("Invalid argument (localPath): must be an absolute path: \"\"")},
        // Accepted.
        {"interval without minutes", [](Json& j) { j["pairings"][0]["intervalMinutes"] = nullptr; },
         "<no error>"},
        {"no filters", [](Json& j) { j["pairings"][0].erase("filters"); }, "<no error>"},
        {"null filters", [](Json& j) { j["pairings"][0]["filters"] = nullptr; }, "<no error>"},
        {"dotted names are not dot segments",
         [](Json& j) { j["pairings"][0]["remotePrefix"] = ".hidden/a..b/"; }, "<no error>"},
        {"unknown keys", [](Json& j) { j["extra"] = Json::array({1}); }, "<no error>"},
        {"blank id counts", [](Json& j) { j["accounts"][1]["id"] = " "; },
         wrapped("Invalid argument(s): Pairing references a missing account")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = sampleJson();
        c.edit(json);
        EXPECT_EQ(parseError(json.dump()), c.text);
    }
}

TEST(SetupDocumentTest, NumbersBeyondADoublesRangeAreAFormatError) {
    const std::string valid = sampleDocument().encode();
    const std::string texts[] = {
        "1E400",
        "{\"format\":\"wendlemark-setup\",\"version\":-1e999}",
        valid.substr(0, valid.size() - 1) + ",\"extra\":[1E400]}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        try {
            SetupDocument::parse(text);
            ADD_FAILURE() << "read";
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), "FormatException: Number out of range");
        }
    }
}

TEST(SetupDocumentTest, GlobSyntaxErrorsPassUnchanged) {
    std::string expected;
    try {
        FilterRule(FilterAction::exclude, "[z-a]", FilterTarget::files);
    } catch (const FormatError& e) {
        expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    Json json = sampleJson();
    json["pairings"][0]["filters"][1]["pattern"] = "[z-a]";
    EXPECT_EQ(parseError(json.dump()), expected);
    // A JSON syntax error is the reader's own format error.
    EXPECT_EQ(parseError("{\"format\": ").rfind("FormatException: ", 0), 0u);
}

// The user reads what is wrong with the text and where, never the JSON
// library's own message (its error codes and the text it read so far).
TEST(SetupDocumentTest, JsonSyntaxErrorsSayWhereInTheSystemsOwnWords) {
    const std::pair<std::string, std::string> rows[] = {
        {"PK\x03\x04", "FormatException: Unexpected character (at line 1, character 1)"},
        {"", "FormatException: Unexpected end of input (at line 1, character 1)"},
        {"{\"format\": ", "FormatException: Unexpected end of input (at line 1, character 12)"},
        {"{\n  \"format\": \"wendlemark-setup\",\n  \"name\": \"Grüße\" x\n}",
         "FormatException: Unexpected character (at line 3, character 19)"},
        {"[1, 2,]", "FormatException: Unexpected character (at line 1, character 7)"},
        {"{\"a\": \"\xff\"}", "FormatException: Unexpected character (at line 1, character 8)"},
    };
    for (const auto& [text, expected] : rows) {
        const std::string error = parseError(text);
        EXPECT_EQ(error, expected) << text;
        EXPECT_EQ(error.find("json"), std::string::npos) << error;
    }
}

TEST(SetupDocumentTest, TwoMebibytesAreReadOneByteMoreIsNot) {
    const std::string compact = sampleDocument().encode();
    const std::size_t limit = 2'097'152;
    std::string text =
        compact.substr(0, compact.size() - 1) + std::string(limit - compact.size(), ' ') + "}";
    ASSERT_EQ(text.size(), limit);
    EXPECT_EQ(parseError(text), "<no error>");
    text.insert(text.size() - 1, " ");
    EXPECT_EQ(parseError(text), "FormatException: Setup document exceeds 2 MiB");
}

TEST(SetupDocumentTest, ItemLimits) {
    SetupDocument doc = sampleDocument();
    doc.pairings.clear();
    doc.filtersByPairing.clear();
    doc.accounts.clear();
    for (int i = 0; i < 101; ++i) {
        // Ids clash on purpose: the limit is checked before any id.
        doc.accounts.push_back(
            Account{.id = "a", .label = "A", .kind = ProviderKind::s3, .settings = {}});
    }
    EXPECT_EQ(validateError(doc), "Invalid argument(s): Setup document exceeds item limits");
    doc.accounts.resize(1);
    for (int i = 0; i < 500; ++i) {
        Pairing p = sampleDocument().pairings[1];
        p.id = "p" + std::to_string(i);
        p.accountId = "a";
        doc.pairings.push_back(p);
        doc.filtersByPairing[p.id] = {};
    }
    EXPECT_EQ(validateError(doc), "<no error>");
    doc.pairings.push_back(doc.pairings.back());
    EXPECT_EQ(validateError(doc), "Invalid argument(s): Setup document exceeds item limits");
}

TEST(SetupDocumentTest, RuleListsOfTheDocument) {
    SetupDocument doc = sampleDocument();
    doc.filtersByPairing.erase("p-2");
    EXPECT_EQ(validateError(doc), "Invalid argument(s): Pairing rules are invalid");

    doc = sampleDocument();
    for (int i = 0; i < 201; ++i) {
        doc.filtersByPairing["p-2"].push_back(FilterRuleRecord{
            .id = "x" + std::to_string(i),
            .pairingId = "p-2",
            .position = i,
            .rule = FilterRule(FilterAction::exclude, "*.tmp", FilterTarget::files)});
    }
    EXPECT_EQ(validateError(doc), "Invalid argument(s): Pairing rules are invalid");
    doc.filtersByPairing["p-2"].pop_back();
    EXPECT_EQ(validateError(doc), "<no error>");

    doc = sampleDocument();
    doc.filtersByPairing["p-1"][1].pairingId = "p-2";
    EXPECT_EQ(validateError(doc),
              "Invalid argument(s): Filter rule IDs and pairing references must be valid");

    doc = sampleDocument();
    doc.filtersByPairing["ghost"] = {};
    EXPECT_EQ(validateError(doc), "Invalid argument(s): Filters reference a missing pairing");
    // encode validates first and passes the argument error on unwrapped.
    EXPECT_THROW(doc.encode(), ArgumentError);
}

TEST(SetupDocumentTest, Version1Accounts) {
    struct Case {
        Json account;
        std::map<std::string, std::string> settings;
    };
    const Case cases[] = {
        {Json::parse(
             R"({"id":"a","label":"L","endpoint":"s3.example","useSsl":true,"region":"eu","bucket":"b"})"),
         {{"endpoint", "s3.example"}, {"useSsl", "true"}, {"region", "eu"}, {"bucket", "b"}}},
        {Json::parse(
             R"({"id":"a","label":"L","endpoint":"e","port":9000,"useSsl":false,"region":"","bucket":"b","kind":"webdav"})"),
         {{"endpoint", "e"},
          {"port", "9000"},
          {"useSsl", "false"},
          {"region", ""},
          {"bucket", "b"}}},
        {Json::parse(
             R"({"id":"a","label":"L","endpoint":"e","port":null,"useSsl":true,"region":"r","bucket":"b"})"),
         {{"endpoint", "e"}, {"useSsl", "true"}, {"region", "r"}, {"bucket", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account.dump());
        Json json = sampleJson();
        json["version"] = 1;
        json["accounts"] = Json::array({c.account});
        json["pairings"] = Json::array();
        const SetupDocument doc = SetupDocument::parse(json.dump());
        ASSERT_EQ(doc.accounts.size(), 1u);
        EXPECT_EQ(doc.accounts[0].kind, ProviderKind::s3);
        EXPECT_EQ(doc.accounts[0].settings, c.settings);
    }
    Json json = sampleJson();
    json["version"] = 1;
    json["accounts"] = Json::parse(
        R"([{"id":"a","label":"L","endpoint":"e","port":"443","useSsl":true,"region":"r","bucket":"b"}])");
    EXPECT_EQ(parseError(json.dump()), "FormatException: account.port must be an integer");
    json["accounts"][0]["port"] = 443;
    json["accounts"][0].erase("useSsl");
    EXPECT_EQ(parseError(json.dump()), "FormatException: account.useSsl must be a boolean");
}

void expectSameDocument(const SetupDocument& a, const SetupDocument& b) {
    EXPECT_EQ(a.exportedAt, b.exportedAt);
    ASSERT_EQ(a.settings.has_value(), b.settings.has_value());
    if (a.settings) {
        EXPECT_EQ(a.settings->notificationsEnabled, b.settings->notificationsEnabled);
        EXPECT_EQ(a.settings->themeMode, b.settings->themeMode);
    }
    ASSERT_EQ(a.accounts.size(), b.accounts.size());
    for (std::size_t i = 0; i < a.accounts.size(); ++i) {
        EXPECT_EQ(a.accounts[i].id, b.accounts[i].id);
        EXPECT_EQ(a.accounts[i].label, b.accounts[i].label);
        EXPECT_EQ(a.accounts[i].kind, b.accounts[i].kind);
        EXPECT_EQ(a.accounts[i].settings, b.accounts[i].settings);
    }
    ASSERT_EQ(a.pairings.size(), b.pairings.size());
    for (std::size_t i = 0; i < a.pairings.size(); ++i) {
        const Pairing& p = a.pairings[i];
        const Pairing& q = b.pairings[i];
        EXPECT_EQ(p.id, q.id);
        EXPECT_EQ(p.name, q.name);
        EXPECT_EQ(p.localPath, q.localPath);
        EXPECT_EQ(p.accountId, q.accountId);
        EXPECT_EQ(p.remotePrefix, q.remotePrefix);
        EXPECT_EQ(p.direction, q.direction);
        EXPECT_EQ(p.scheduleKind, q.scheduleKind);
        EXPECT_EQ(p.intervalMinutes, q.intervalMinutes);
        EXPECT_EQ(p.paused, q.paused);
        EXPECT_EQ(p.concurrency, q.concurrency);
    }
    ASSERT_EQ(a.filtersByPairing.size(), b.filtersByPairing.size());
    for (const auto& [id, rules] : a.filtersByPairing) {
        const auto& other = b.filtersByPairing.at(id);
        ASSERT_EQ(rules.size(), other.size()) << id;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i].id, other[i].id);
            EXPECT_EQ(rules[i].pairingId, other[i].pairingId);
            EXPECT_EQ(rules[i].position, other[i].position);
            const FilterRule& r = rules[i].rule;
            const FilterRule& s = other[i].rule;
            EXPECT_EQ(r.action(), s.action());
            EXPECT_EQ(r.target(), s.target());
            EXPECT_EQ(r.pattern(), s.pattern());
            EXPECT_EQ(r.enabled(), s.enabled());
            EXPECT_EQ(r.minSizeBytes(), s.minSizeBytes());
            EXPECT_EQ(r.maxSizeBytes(), s.maxSizeBytes());
            EXPECT_EQ(r.modifiedAfterMs(), s.modifiedAfterMs());
            EXPECT_EQ(r.modifiedBeforeMs(), s.modifiedBeforeMs());
        }
    }
}

TEST(SetupDocumentTest, RoundTripsFieldByField) {
    SetupDocument doc = sampleDocument();
    expectSameDocument(SetupDocument::parse(doc.encode()), doc);
    expectSameDocument(SetupDocument::parse(doc.encodeIndented()), doc);

    // Without settings: written as {} and read back as none.
    doc.settings.reset();
    doc.exportedAt = setupTime(1'714'555'800'250'123);
    const std::string text = doc.encode();
    EXPECT_NE(text.find(R"("settings":{})"), std::string::npos);
    const SetupDocument back = SetupDocument::parse(text);
    expectSameDocument(back, doc);
    EXPECT_EQ(back.encode(), text);
    // A document's other settings are the defaults.
    EXPECT_EQ(SetupDocument::parse(sampleDocument().encode()).settings->closeToTray, true);
}

TEST(SetupDocumentTest, WrittenLayout) {
    SetupDocument doc;
    doc.exportedAt = setupTime(1'714'555'800'250'000);
    doc.accounts = {
        Account{.id = "a", .label = "A", .kind = ProviderKind::sftp, .settings = {{"host", "h"}}}};
    EXPECT_EQ(
        doc.encode(),
        R"({"format":"wendlemark-setup","version":2,"exportedAt":"2024-05-01T09:30:00.250Z",)"
        R"("settings":{},"accounts":[{"id":"a","label":"A","kind":"sftp","settings":{"host":"h"}}],)"
        R"("pairings":[]})");
    EXPECT_EQ(doc.encodeIndented(),
              "{\n"
              "  \"format\": \"wendlemark-setup\",\n"
              "  \"version\": 2,\n"
              "  \"exportedAt\": \"2024-05-01T09:30:00.250Z\",\n"
              "  \"settings\": {},\n"
              "  \"accounts\": [\n"
              "    {\n"
              "      \"id\": \"a\",\n"
              "      \"label\": \"A\",\n"
              "      \"kind\": \"sftp\",\n"
              "      \"settings\": {\n"
              "        \"host\": \"h\"\n"
              "      }\n"
              "    }\n"
              "  ],\n"
              "  \"pairings\": []\n"
              "}");

    const Json pairing = Json::parse(sampleDocument().encode())["pairings"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : pairing.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "name", "localPath", "accountId", "remotePrefix", "direction",
                        "scheduleKind", "intervalMinutes", "paused", "concurrency", "filters"}));
    EXPECT_EQ(pairing["filters"][0].dump(),
              R"({"id":"r-1","position":0,"action":"exclude","target":"folders","pattern":".git",)"
              R"("enabled":true,"minSizeBytes":null,"maxSizeBytes":null,"modifiedAfterMs":null,)"
              R"("modifiedBeforeMs":null})");
}

TEST(SetupDocumentTest, Times) {
    EXPECT_EQ(formatSetupTime(setupTime(0)), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(formatSetupTime(setupTime(1'714'555'800'250'123)), "2024-05-01T09:30:00.250123Z");
    EXPECT_EQ(formatSetupTime(setupTime(-1)), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(formatSetupTime(setupTime(253'402'300'800'000'000)), "+010000-01-01T00:00:00.000Z");

    struct Case {
        const char* text;
        std::int64_t micros;
    };
    const Case utc[] = {
        {"2024-05-01T09:30:00.250Z", 1'714'555'800'250'000},
        {"2024-05-01 09:30:00.250123999Z", 1'714'555'800'250'123},
        {"2024-05-01T11:30:00.25+02:00", 1'714'555'800'250'000},
        {"2024-05-01T09:00:00-0030", 1'714'555'800'000'000},
        {"20240501T093000Z", 1'714'555'800'000'000},
        {"2024-05-01T09:30Z", 1'714'555'800'000'000},
        {"2024-04-31T09:30:00Z", 1'714'555'800'000'000},  // the 31st of April carries over
        {"1969-12-31T23:59:59.999999Z", -1},
        {"+002024-05-01T09:30:00Z", 1'714'555'800'000'000},
        {"2024-05-01T09:30:00 z", 1'714'555'800'000'000},
        {"2024-05-01T09:30:00,5Z", 1'714'555'800'500'000},
        {"2024-05-01T0930+0000", 1'714'555'800'000'000},
    };
    for (const Case& c : utc) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSetupTime(c.text).time_since_epoch().count(), c.micros);
    }
    for (const char* bad : {"2024-5-1", "2024-05-01T9:30Z", "2024-05-01Z", "yesterday", "",
                            "2024-05-01T09:30:00.Z", " 2024-05-01", "2024-05-01T09:30:00+2",
                            "2024-05-01T09:30:00.1.2Z", "24-05-01", "2024-05-01T09:30:00Z "}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseSetupTime(bad), FormatError);
    }

    // Without a zone the text is local time.
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    EXPECT_EQ(parseSetupTime("2024-05-01T11:30:00.250").time_since_epoch().count(),
              1'714'555'800'250'000);
    EXPECT_EQ(parseSetupTime("2024-05-01").time_since_epoch().count(), 1'714'514'400'000'000);
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace wendlemark
