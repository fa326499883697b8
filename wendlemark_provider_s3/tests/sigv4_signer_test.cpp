/*
 * Checks the request signer against a folder of signature cases and against a few cases written
 * out below. A suite case is a folder whose files share its name: the ".req" text is parsed into a
 * request, and what the signer makes of it is compared byte for byte with the ".creq", ".sts" and
 * ".authz" files. The stages build on each other, so an error in the canonical request also shows
 * in the signature. The other tests cover path and query encoding, the shape of the Authorization
 * value and the date format.
 */
#include "s3/sigv4_signer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "http/url.h"

namespace wendlemark {
namespace {

const std::filesystem::path kSuite = std::filesystem::path(WENDLEMARK_S3_TEST_DATA) / "sigv4";

// A file that cannot be opened gives an empty string, not an error, so an absent expectation shows
// up as a mismatch with the computed text. Binary mode keeps line ends as they are, which matters
// because the comparisons are exact.
std::string readSuiteFile(const std::string& name, const std::string& ext) {
    std::ifstream in(kSuite / name / (name + "." + ext), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool suiteHas(const std::string& name, const std::string& ext) {
    return std::filesystem::exists(kSuite / name / (name + "." + ext));
}

// A request of the suite (".req"): request line, "Name:value" headers, a
// blank line, the body. Paths and query values are written unencoded.
SigV4Request parseSuiteRequest(const std::string& text) {
    SigV4Request request;
    // Without a blank line the position is npos: the head is then the whole text and the body is
    // empty.
    const std::size_t blank = text.find("\n\n");
    const std::string head = text.substr(0, blank);
    const std::string body = blank == std::string::npos ? "" : text.substr(blank + 2);
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    // The path may hold blanks itself, so the URI is what lies between the first and the last
    // space. For "GET /a b HTTP/1.1" these are at 3 and 8, which gives "/a b".
    const std::size_t firstSpace = line.find(' ');
    const std::size_t lastSpace = line.rfind(' ');
    request.method = line.substr(0, firstSpace);
    const std::string uri = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::size_t question = uri.find('?');
    request.canonicalUri = encodeS3Path(uri.substr(0, question));
    if (question != std::string::npos) {
        std::istringstream params(uri.substr(question + 1));
        std::string param;
        while (std::getline(params, param, '&')) {
            const std::size_t eq = param.find('=');
            // Only the first "=" separates: "a=b=c" is the name "a" with the value "b=c". A
            // parameter without "=" gets an empty value.
            request.query.emplace_back(param.substr(0, eq),
                                       eq == std::string::npos ? "" : param.substr(eq + 1));
        }
    }
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        // Duplicates, order and blanks around the value are passed on untouched, because merging,
        // sorting and trimming them is what the header cases test in the signer.
        request.headers.push_back({line.substr(0, colon), line.substr(colon + 1)});
    }
    request.payloadHash = sha256Hex(body);
    return request;
}

// The service name is passed explicitly here. The signer built below with three arguments ends up
// with "s3" in its credential scope.
const SigV4Signer kSuiteSigner("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
                               "us-east-1", "service");
constexpr std::string_view kSuiteDate = "20150830T123600Z";

class SigV4SuiteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SigV4SuiteTest, MatchesPublishedCanonicalRequestStringToSignAndSignature) {
    const std::string name = GetParam();
    const SigV4Request request = parseSuiteRequest(readSuiteFile(name, "req"));
    const std::string creq = SigV4Signer::canonicalRequest(request);
    EXPECT_EQ(creq, readSuiteFile(name, "creq"));
    // The string to sign is compared only for cases that come with an ".sts" file; the other two
    // comparisons run for each case.
    if (suiteHas(name, "sts")) {
        EXPECT_EQ(kSuiteSigner.stringToSign(kSuiteDate, creq), readSuiteFile(name, "sts"));
    }
    EXPECT_EQ(kSuiteSigner.authorization(request, kSuiteDate), readSuiteFile(name, "authz"));
}

INSTANTIATE_TEST_SUITE_P(
    PublishedSuite, SigV4SuiteTest,
    ::testing::Values("get-vanilla", "get-vanilla-empty-query-key", "get-vanilla-query-order-key",
                      "get-vanilla-query-order-key-case", "get-vanilla-query-order-value",
                      "get-vanilla-query-unreserved", "get-vanilla-utf8-query", "get-unreserved",
                      "get-utf8", "get-space", "get-header-key-duplicate", "get-header-value-order",
                      "get-header-value-trim", "post-vanilla", "post-vanilla-query",
                      "post-header-key-sort", "post-header-value-case",
                      "post-x-www-form-urlencoded"),
    [](const auto& testInfo) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so
        // "get-vanilla" becomes "get_vanilla".
        std::string n = testInfo.param;
        for (char& c : n)
            if (c == '-')
                c = '_';
        return n;
    });

// The pairs go in unsorted and come out ordered by name. A blank must become %20 and not "+", a
// literal "+" becomes %2B, and an empty value still keeps its "=".
TEST(SigV4SignerTest, QueryIsSortedAndEveryNameAndValueEncoded) {
    // S3 listings carry "/" and blanks in prefix and marker values, and
    // "uploads" is a parameter without a value.
    EXPECT_EQ(SigV4Signer::canonicalQuery({{"prefix", "photos/2024 a+b=c"},
                                           {"delimiter", ""},
                                           {"marker", "x/\xC3\xBC"},
                                           {"max-keys", "1000"}}),
              "delimiter=&marker=x%2F%C3%BC&max-keys=1000&prefix=photos%2F2024%20a%2Bb%3Dc");
    EXPECT_EQ(SigV4Signer::canonicalQuery({{"uploads", ""}}), "uploads=");
}

// The result starts with a slash although the input has none. Non-ASCII characters are encoded
// byte by byte, so the two bytes C3 BC give "%C3%BC".
TEST(SigV4SignerTest, KeysAreEncodedPerSegmentKeepingSlashes) {
    EXPECT_EQ(encodeS3Path("bucket/a b/\xC3\xBC+=.txt"), "/bucket/a%20b/%C3%BC%2B%3D.txt");
    // Nothing is normalised: S3 keys may hold empty and dot segments.
    EXPECT_EQ(encodeS3Path("bucket/a//./../b"), "/bucket/a//./../b");
}

TEST(SigV4SignerTest, AuthorizationNeverContainsTheSecret) {
    const std::string secret = "very-secret-key/+";
    const SigV4Signer signer("AKID", secret, "eu-west-1");
    SigV4Request request;
    request.method = "GET";
    request.headers = {{"Host", "127.0.0.1:9000"}, {"x-amz-date", "20240102T030405Z"}};
    request.payloadHash = std::string(kEmptyPayloadHash);
    const std::string authz = signer.authorization(request, "20240102T030405Z");
    EXPECT_EQ(authz.find(secret), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The signature after the prefix is left open. "Host" has to appear in lower case among
    // the signed headers.
    EXPECT_EQ(authz.rfind("AWS4-HMAC-SHA256 Credential=AKID/20240102/eu-west-1/s3/aws4_request, "
                          "SignedHeaders=host;x-amz-date, Signature=",
                          0),
              0u);
}

TEST(SigV4SignerTest, AmzDateIsUtc) {
    // A formatter using local time would give another hour on a machine whose zone is not UTC.
    const auto t = std::chrono::system_clock::from_time_t(1440938160);  // 2015-08-30 12:36:00 UTC
    EXPECT_EQ(SigV4Signer::amzDate(t), "20150830T123600Z");
}

}  // namespace
}  // namespace wendlemark
