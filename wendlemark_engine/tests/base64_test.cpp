/*
 * Checks base64 encoding and decoding in both alphabets, and lower-case hexadecimal output. Fixed
 * pairs are run in both directions, then strict decoding is given malformed text and lenient
 * decoding gets line breaks and a size limit.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/hex.h"

namespace wendlemark {
namespace {

TEST(Base64Test, EncodesBothAlphabetsWithPadding) {
    struct Row {
        std::string bytes;
        const char* standard;
        const char* urlSafe;
    };
    const Row rows[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg=="},
        {"fo", "Zm8=", "Zm8="},
        {"foo", "Zm9v", "Zm9v"},
        {"\xff\xfe", "//4=", "__4="},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
    };
    // The last two rows give the characters that differ between the alphabets: "+" and "/" against
    // "-" and "_".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.standard);
        EXPECT_EQ(base64Encode(row.bytes), row.standard);
        EXPECT_EQ(base64Encode(row.bytes, Base64Alphabet::urlSafe), row.urlSafe);
        EXPECT_EQ(base64Decode(row.standard, Base64Alphabet::standard), row.bytes);
        EXPECT_EQ(base64Decode(row.urlSafe, Base64Alphabet::urlSafe), row.bytes);
    }
}

TEST(Base64Test, StrictDecodingRefusesWhatIsNotPaddedBase64OfItsAlphabet) {
    // Missing or excess padding, white space, data after padding and characters of the other
    // alphabet are each refused, not skipped.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm 9", "YQ=A", "-_-_", "!!!!"}) {
        EXPECT_EQ(base64Decode(bad, Base64Alphabet::standard), std::nullopt) << bad;
    }
    EXPECT_EQ(base64Decode("+/+/", Base64Alphabet::urlSafe), std::nullopt);
}

TEST(Base64Test, LenientDecodingPassesOverLineBreaksAndStopsAtTheLimit) {
    const Base64DecodeOptions lenient{.lenient = true};
    EXPECT_EQ(base64Decode("Zm9v\nYmFy\r\n", Base64Alphabet::standard, lenient), "foobar");
    // The text holds six bytes; a limit of four cuts the result inside the second group instead of
    // failing.
    EXPECT_EQ(base64Decode("Zm9vYmFy", Base64Alphabet::standard, {.lenient = true, .maxBytes = 4}),
              "foob");
}

TEST(HexTest, LowerCaseDigits) {
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(toLowerHex(bytes, sizeof bytes), "000fa5ff");
    // The integer form keeps its leading zero, so 64 bits give 16 digits.
    EXPECT_EQ(toLowerHex(std::uint64_t{0x0123456789abcdef}), "0123456789abcdef");
    EXPECT_TRUE(isLowerHex("0123456789abcdef"));
    EXPECT_FALSE(isLowerHex("ABC"));
}

}  // namespace
}  // namespace wendlemark
