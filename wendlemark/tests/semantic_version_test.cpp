// Version texts of the update manifest and of the running application.
#include "services/update/semantic_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/errors.h"

namespace wendlemark {
namespace {

struct OrderCase {
    const char* lower;
    const char* higher;
    const char* why;
};

TEST(SemanticVersionTest, OrdersAsTheVersioningRulesSay) {
    const std::vector<OrderCase> cases = {
        {"1.4.0", "1.4.1", "patch"},
        {"1.4.9", "1.5.0", "minor before patch"},
        {"1.99.99", "2.0.0", "major before minor"},
        {"1.9.0", "1.10.0", "numbers compare by value, not as text"},
        {"1.4.0-beta.2", "1.4.0", "a release is above its pre-releases"},
        {"1.4.0-rc.1", "1.4.0+7", "a pre-release is below any build of the release"},
        {"1.4.0", "1.4.0+7", "a build part sorts above none"},
        {"1.4.0-alpha", "1.4.0-alpha.1", "a list that begins a longer one is below it"},
        {"1.4.0-alpha.1", "1.4.0-alpha.beta", "digits-only identifiers are below others"},
        {"1.4.0-alpha.beta", "1.4.0-beta", "text identifiers by character codes"},
        {"1.4.0-beta.2", "1.4.0-beta.11", "numeric identifiers by value"},
        {"1.4.0-beta.11", "1.4.0-rc.1", "the first identifier decides"},
        {"1.4.0-Beta", "1.4.0-beta", "upper case sorts below lower case"},
        {"1.4.0-1", "1.4.0-1a", "a mixed identifier is text, above a number"},
        {"1.4.0-x.y", "1.4.0-x-y", "'-' belongs to an identifier: x-y is one, above x"},
        {"1.4.0+7", "1.4.0+8", "build parts compare like pre-release parts"},
        {"1.4.0+7", "1.4.0+7.1", "a longer build list is above its beginning"},
        {"1.4.0-rc.1+9", "1.4.0-rc.2", "the pre-release decides before the build"},
        {"1.0.0", "18446744073709551616.0.0", "numbers beyond 64 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " < " + c.higher + " (" + c.why + ")");
        const auto lower = SemanticVersion::parse(c.lower);
        const auto higher = SemanticVersion::parse(c.higher);
        EXPECT_TRUE(lower < higher);
        EXPECT_TRUE(higher > lower);
        EXPECT_FALSE(lower == higher);
    }
}

TEST(SemanticVersionTest, EqualVersionsKeepTheirOwnTexts) {
    const auto plain = SemanticVersion::parse("1.4.0");
    EXPECT_TRUE(plain == SemanticVersion::parse("1.4.0"));
    const auto padded = SemanticVersion::parse("01.004.0");
    EXPECT_TRUE(plain == padded);
    EXPECT_EQ(padded.text(), "01.004.0");
    EXPECT_TRUE(SemanticVersion::parse("1.4.0-rc.01") == SemanticVersion::parse("1.4.0-rc.1"));

    const auto full = SemanticVersion::parse("2.0.0-rc.1.x-y+build.7");
    EXPECT_EQ(full.text(), "2.0.0-rc.1.x-y+build.7");
    EXPECT_EQ(full.preRelease(), (std::vector<std::string>{"rc", "1", "x-y"}));
    EXPECT_EQ(full.build(), (std::vector<std::string>{"build", "7"}));
}

TEST(SemanticVersionTest, RefusesTextsOutsideTheGrammar) {
    for (const char* text : {"",
                             "1",
                             "1.4",
                             "1.4.0.1",
                             "v1.4.0",
                             " 1.4.0",
                             "1.4.0 ",
                             "1.4.x",
                             "1.-4.0",
                             "1..0",
                             "1.4.0-",
                             "1.4.0+",
                             "1.4.0-beta..1",
                             "1.4.0-beta.",
                             "1.4.0-be_ta",
                             "1.4.0+b\xC3\xA9",
                             "1.4.0-rc+",
                             "1.4.0++7",
                             "+1.4.0",
                             "1.4.0-rc.1+7+8"}) {
        SCOPED_TRACE(text);
        try {
            SemanticVersion::parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), "Could not parse \"" + std::string(text) + "\".");
        }
    }
}

}  // namespace
}  // namespace wendlemark
