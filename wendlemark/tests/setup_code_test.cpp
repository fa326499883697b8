#include "data/setup_code.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "setup_test_support.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using Clock = SetupCode::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
using test::base64Url;
using test::gzipped;
using test::sampleDocument;

// A clock reading with a sub-millisecond part: the expiry takes its floor.
const Clock::time_point kNow =
    Clock::time_point(milliseconds(1'714'555'800'123)) + std::chrono::microseconds(456);

std::string decodeError(const std::string& text, Clock::time_point now = kNow) {
    try {
        SetupCode::decode(text, now);
        return "<no error>";
    } catch (const Error& e) {
        return e.what();
    }
}

// An unexpired code around a payload built by hand.
std::string codeWith(const std::string& payload) {
    return "WENDLEMARK1:" + std::to_string(1'714'555'900'000) + ":" + payload;
}

const std::string kUnreadable = "FormatException: That code could not be read";

TEST(SetupCodeTest, RoundTripWithinItsValidity) {
    const std::optional<std::string> code = SetupCode::encode(sampleDocument(), kNow);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->rfind("WENDLEMARK1:1714556100123:", 0), 0u) << *code;
    EXPECT_EQ(code->find_first_of("+/"), std::string::npos);

    const SetupDocument back = SetupCode::decode(*code, kNow + seconds(299));
    EXPECT_EQ(back.encode(), sampleDocument().encode());
    EXPECT_NO_THROW(SetupCode::decode(*code, kNow + milliseconds(299'999)));
    // Accepted until, not at, the expiry instant.
    const std::string expired = "FormatException: This setup code has expired";
    EXPECT_EQ(decodeError(*code, kNow + seconds(300)), expired);
    EXPECT_EQ(decodeError(*code, kNow + seconds(300) - std::chrono::microseconds(456)), expired);
    EXPECT_EQ(decodeError(*code, kNow + seconds(3600)), expired);
}

TEST(SetupCodeTest, ForeignTexts) {
    const std::string code = *SetupCode::encode(sampleDocument(), kNow);
    const std::string payload = code.substr(code.rfind(':') + 1);
    const std::string notACode = "FormatException: Not a Wendlemark setup code";
    const std::string cases[] = {
        "",
        "hello",
        "wendlemark1:1714556100123:" + payload,
        " WENDLEMARK1:1714556100123:" + payload,
        "WENDLEMARK1:soon:" + payload,
        "WENDLEMARK1::" + payload,
        "WENDLEMARK1:+1714556100123:" + payload,
        "WENDLEMARK1: 1714556100123:" + payload,
        "WENDLEMARK1:0x1A:" + payload,
        "WENDLEMARK1:99999999999999999999:" + payload,
        "WENDLEMARK1:1714556100123:" + payload + ":extra",
        "WENDLEMARK1:1714556100123",
        "WENDLEMARK2:1714556100123:" + payload,
        // Foreign wins over expired.
        "OTHER:1:" + payload,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(decodeError(text), notACode);
    }
    // Expired is told without looking at the payload.
    EXPECT_EQ(decodeError("WENDLEMARK1:1:!!"), "FormatException: This setup code has expired");
    EXPECT_EQ(decodeError("WENDLEMARK1:-5:!!"), "FormatException: This setup code has expired");
}

TEST(SetupCodeTest, ExpiryBeyondAnyDateIsARangeError) {
    EXPECT_EQ(decodeError("WENDLEMARK1:8640000000000001:x").rfind("RangeError: ", 0), 0u);
    EXPECT_EQ(decodeError("WENDLEMARK1:-8640000000000001:x").rfind("RangeError: ", 0), 0u);
    EXPECT_EQ(decodeError("WENDLEMARK1:8640000000000000:x"), kUnreadable);
}

TEST(SetupCodeTest, UnreadablePayloads) {
    const std::string json = sampleDocument().encode();
    std::string padded;  // a payload whose Base64 form ends in "="
    for (std::string text = json;; text += ' ') {
        padded = gzipped(text);
        if (padded.size() % 3 != 0)
            break;
    }
    const std::string gz = gzipped(json);
    const QByteArray standard = QByteArray::fromStdString(gz).toBase64();
    // qCompress writes a zlib stream behind a four-byte length.
    const std::string zlibWrapped = qCompress(QByteArray::fromStdString(json)).mid(4).toStdString();

    struct Case {
        const char* name;
        std::string payload;
        std::string text;
    };
    std::string unpadded = base64Url(padded);
    while (!unpadded.empty() && unpadded.back() == '=')
        unpadded.pop_back();
    const Case cases[] = {
        {"padded payload", base64Url(padded), "<no error>"},
        {"missing padding", unpadded, kUnreadable},
        {"not base64", "!!!!", kUnreadable},
        {"blank inside", base64Url(gz).insert(8, " ").substr(0, base64Url(gz).size()), kUnreadable},
        {"misplaced pad", "YQ=A" + base64Url(gz), kUnreadable},
        {"empty payload", "", kUnreadable},
        {"not gzip", base64Url("just some text, no gzip"), kUnreadable},
        {"zlib instead of gzip", base64Url(zlibWrapped), kUnreadable},
        {"truncated", base64Url(gz.substr(0, gz.size() - 4)), kUnreadable},
        {"trailing bytes", base64Url(gz + "x"), kUnreadable},
        {"two members", base64Url(gz + gz), kUnreadable},
        {"not UTF-8", base64Url(gzipped("{\"format\":\"\xff\xfe\"}")), kUnreadable},
        {"encoded surrogate", base64Url(gzipped("{\"a\":\"\xed\xa0\x80\"}")), kUnreadable},
        {"not a document", base64Url(gzipped("[]")), "FormatException: document must be an object"},
        {"a number beyond a double's range", base64Url(gzipped("{\"version\":1E400}")),
         "FormatException: Number out of range"},
        {"inflation bomb", base64Url(gzipped(std::string(16 * 1024 * 1024, ' '))), kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeError(codeWith(c.payload)), c.text);
    }
    if (standard.contains('+') || standard.contains('/')) {
        EXPECT_EQ(decodeError(codeWith(standard.toStdString())), kUnreadable);
    }
}

TEST(SetupCodeTest, InflatedSizeAtTheDocumentLimit) {
    const std::string json = sampleDocument().encode();
    const std::size_t limit = 2'097'152;
    const std::string atLimit =
        json.substr(0, json.size() - 1) + std::string(limit - json.size(), ' ') + "}";
    ASSERT_EQ(atLimit.size(), limit);
    EXPECT_EQ(decodeError(codeWith(base64Url(gzipped(atLimit)))), "<no error>");
    const std::string overLimit = atLimit.substr(0, limit - 1) + " }";
    EXPECT_EQ(decodeError(codeWith(base64Url(gzipped(overLimit)))),
              "FormatException: Setup document exceeds 2 MiB");
    EXPECT_EQ(decodeError(codeWith(base64Url(gzipped(overLimit + " ")))), kUnreadable);
}

// Deterministic, poorly compressible label text.
std::string noise(std::size_t length, std::uint32_t seed) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out += kChars[(seed >> 16) % 62];
    }
    return out;
}

TEST(SetupCodeTest, AtMost2000Characters) {
    // The prefix "WENDLEMARK1:<expiry>:" is 13 characters plus the expiry's
    // digits, and the payload a multiple of four: an 11-digit expiry can give
    // exactly 2000 characters, and the same document with a 12-digit expiry
    // then needs 2001.
    const Clock::time_point elevenDigits = Clock::time_point(milliseconds(20'000'000'000));
    const Clock::time_point twelveDigits = Clock::time_point(milliseconds(200'000'000'000));
    std::optional<SetupDocument> found;
    for (std::size_t length = 800; length < 2000 && !found; ++length) {
        SetupDocument doc = sampleDocument();
        doc.accounts[1].label = noise(length, 7);
        const std::optional<std::string> code = SetupCode::encode(doc, elevenDigits);
        if (code && code->size() == 2000)
            found = doc;
    }
    ASSERT_TRUE(found.has_value());
    const std::string code = *SetupCode::encode(*found, elevenDigits);
    EXPECT_EQ(SetupCode::decode(code, elevenDigits).accounts[1].label, found->accounts[1].label);
    EXPECT_EQ(SetupCode::encode(*found, twelveDigits), std::nullopt);
    // The same document with a shorter label fits again.
    found->accounts[1].label.resize(found->accounts[1].label.size() - 10);
    EXPECT_TRUE(SetupCode::encode(*found, twelveDigits).has_value());
}

TEST(SetupCodeTest, InvalidDocumentIsRefused) {
    SetupDocument doc = sampleDocument();
    doc.pairings[0].accountId = "nobody";
    try {
        SetupCode::encode(doc, kNow);
        ADD_FAILURE() << "no error";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Invalid argument(s): Pairing references a missing account");
    }
}

}  // namespace
}  // namespace wendlemark
