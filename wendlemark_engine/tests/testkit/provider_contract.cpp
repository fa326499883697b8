/*
 * Sets up and cleans up the contract tests' remote roots, and builds the table of awkward file
 * names with its test parameters. open() gets a target from the environment, then picks a root and
 * prepares it; a provider can be built only after that. close() goes by what open() left in
 * target_ and root_, so it also suits a test that was skipped. A provider is closed before its
 * root is removed.
 */
#include "testkit/provider_contract.h"

#include "testkit/remote_files.h"

namespace wendlemark::testkit {

std::string contractKindName(const ::testing::TestParamInfo<ContractKind>& info) {
    return info.param.name;
}

// FAIL and GTEST_SKIP return from this function only, so a caller with more to set up must check
// the test's state afterwards.
void ContractFixture::open(const ContractKind& kind) {
    target_ = kind.fromEnvironment();
    if (!target_) {
        if (env("WENDLEMARK_REQUIRE_SERVERS") == "1")
            FAIL() << "the " << kind.name << " test server's variables are not set";
        GTEST_SKIP() << "no " << kind.name
                     << " test server (start it with scripts/test-servers/start)";
    }
    // Set before prepare(), so that close() still knows what to remove when prepare() throws
    // halfway.
    root_ = testFolderName("c");
    target_->prepare(root_);
}

void ContractFixture::close() {
    if (!target_ || root_.empty())
        return;
    // A failed clean-up is reported with the root's name, so that the leftover folder can be
    // found, and does not escape as an exception.
    try {
        target_->removeAll(root_);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cleaning up " << root_ << ": " << e.what();
    }
}

void ProviderContractIntegrationTest::SetUp() {
    open(GetParam());
    // Without this check a skipped test would go on to build() and use a null target_.
    if (IsSkipped() || HasFatalFailure())
        return;
    provider_ = build();
}

void ProviderContractIntegrationTest::TearDown() {
    // GoogleTest calls TearDown after a skipped SetUp too, when there is no provider.
    if (provider_)
        provider_->close();
    provider_.reset();
    close();
}

RemoteEntry ProviderContractIntegrationTest::upload(const std::string& relPath,
                                                    const std::string& content) {
    return uploadBytes(*provider_, scratch().path(), relPath, content);
}

// GoogleTest finds this overload through the argument's namespace and prints the label, not the
// raw bytes of the name.
void PrintTo(const AwkwardName& row, std::ostream* out) {
    *out << row.label;
}

// Labels become parts of test names, so they must be unique and hold only letters, digits and
// underscores. In the names, a hex escape takes in every hex digit that follows it, so the next
// character must not be one.
std::vector<AwkwardName> awkwardNames() {
    return {
        {"LeadingSpace", " leading space.txt"},
        {"TrailingSpace", "trailing space.txt "},
        {"OnlySpaces", "   "},
        {"TrailingDots", "trailing dots.."},
        {"TabAtBothEnds", "\ttab at both ends\t"},
        {"LineFeedAtBothEnds", "\nline feed at both ends\n"},
        {"CarriageReturnAtBothEnds", "\rcarriage return at both ends\r"},
        {"ControlCharacters", "control \x01\x07\x1b\x7f characters.txt"},
        {"NotValidUtf8", "not valid \xff\xfe utf-8 \xc3( \xed\xa0\x80.txt"},
        {"PercentEncodedLooking", "%41 and %2F and %"},
        {"Plus", "a+b plus.txt"},
        {"Equals", "key=value.txt"},
        {"Hash", "#hash #1.txt"},
        {"QuestionMarkAndAmpersand", "what? this&that.txt"},
        {"Emoji", "emoji \xF0\x9F\x8E\x89\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD.txt"},
        {"NonLatin",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
         "\xD0\xBA\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 "
         "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"},
        {"Bytes255", std::string(251, 'n') + ".txt"},
        {"Bytes255Multibyte",
         [] {
             // 80 * 3 + 11 + 4 = 255 bytes but only 95 characters, which tells a limit in bytes
             // from one in characters.
             std::string s;
             for (int i = 0; i < 80; ++i)
                 s += "\xE2\x82\xAC";  // €, three bytes
             return s + std::string(11, 'x') + ".txt";
         }()},
        {"Quotes", "it's \"quoted\".txt"},
        {"XmlSpecials", "<a> & <b>.xml"},
        {"Semicolon", "a;b,c.txt"},
        {"Brackets", "[x] {y} (z).txt"},
        {"BackquoteTildeCaret", "`~^$!@.txt"},
    };
}

::testing::internal::ParamGenerator<AwkwardParam> awkwardNamesFor(const ContractKind& kind) {
    return ::testing::Combine(::testing::Values(kind), ::testing::ValuesIn(awkwardNames()));
}

std::string awkwardParamName(const ::testing::TestParamInfo<AwkwardParam>& info) {
    // Kind "sftp" with label "Plus" gives "sftp_Plus".
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).label;
}

}  // namespace wendlemark::testkit
