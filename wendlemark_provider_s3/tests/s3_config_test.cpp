/*
 * Checks which connection settings S3Config::validate accepts or refuses, and what base URL, Host
 * header and key prefix are derived from them. Each case starts from the accepted settings of
 * valid() and changes what it is about, so a refusal can be put down to that change. Nothing here
 * makes a request.
 */
#include "s3/s3_config.h"

#include <gtest/gtest.h>

#include "util/errors.h"

namespace wendlemark {
namespace {

// Has to stay acceptable to validate(): if one of these fields were refused, the refusal tests
// could see an error about the wrong field.
S3Config valid() {
    S3Config c;
    c.endpoint = "127.0.0.1";
    c.port = 9000;
    c.useSsl = false;
    c.region = "us-east-1";
    c.accessKey = "AKID";
    c.secretKey = "top/secret+key";
    c.bucket = "docs";
    return c;
}

TEST(S3ConfigTest, AcceptsHostNamesAddressesAndBracketedIpv6) {
    for (const char* host :
         {"s3.amazonaws.com", "127.0.0.1", "minio_local", "[::1]", "store-1.example"}) {
        S3Config c = valid();
        c.endpoint = host;
        EXPECT_NO_THROW(c.validate()) << host;
    }
}

TEST(S3ConfigTest, RefusesEndpointsThatCarryMoreThanAHost) {
    // "::1" is refused where "[::1]" passes, since without brackets its colons cannot be told from
    // the one before a port.
    for (const char* host : {"", "http://store", "store:9000", "store/path", "user@store", "st ore",
                             "store?x", "store#x", "[::1", "::1", "store\n"}) {
        S3Config c = valid();
        c.endpoint = host;
        try {
            c.validate();
            // ADD_FAILURE records the miss and lets the loop go on to the other hosts, where FAIL
            // would leave the test.
            ADD_FAILURE() << "accepted " << host;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name(), "endpoint");
        }
    }
}

TEST(S3ConfigTest, RefusesOtherUnusableFieldsByName) {
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(S3Config&);
        std::string expected;
    };
    const Case cases[] = {
        {[](S3Config& c) { c.port = 0; },
         "Invalid argument (port): Must be between 1 and 65535: 0"},
        {[](S3Config& c) { c.port = 65536; },
         "Invalid argument (port): Must be between 1 and 65535: 65536"},
        {[](S3Config& c) { c.region = ""; },
         "Invalid argument (region): Must be a region name such as us-east-1: \"\""},
        {[](S3Config& c) { c.region = "us/east"; },
         "Invalid argument (region): Must be a region name such as us-east-1: \"us/east\""},
        {[](S3Config& c) { c.bucket = ""; },
         "Invalid argument (bucket): Must be a bucket name without \"/\" or blanks: \"\""},
        {[](S3Config& c) { c.bucket = "a/b"; },
         "Invalid argument (bucket): Must be a bucket name without \"/\" or blanks: \"a/b\""},
    };
    for (const Case& k : cases) {
        S3Config c = valid();
        k.change(c);
        try {
            c.validate();
            ADD_FAILURE() << "accepted: " << k.expected;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), k.expected);
        }
    }
}

TEST(S3ConfigTest, CredentialErrorsNeverShowTheCredentials) {
    S3Config c = valid();
    // The word "visible" is there to be searched for: it would turn up in the message if the
    // refused key were quoted, as refused regions and buckets are.
    c.accessKey = "AK ID-visible";
    try {
        c.validate();
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(std::string(e.what()).find("visible"), std::string::npos) << e.what();
    }
    c = valid();
    c.secretKey = "";
    EXPECT_THROW(c.validate(), ArgumentError);
}

TEST(S3ConfigTest, UrlHostAndKeyPrefix) {
    S3Config c = valid();
    EXPECT_EQ(c.baseUrl(), "http://127.0.0.1:9000");
    EXPECT_EQ(c.hostHeader(), "127.0.0.1:9000");
    c.port.reset();
    c.useSsl = true;
    EXPECT_EQ(c.baseUrl(), "https://127.0.0.1");
    EXPECT_EQ(c.hostHeader(), "127.0.0.1");
    // 443 is the default port of https, so the Host header is the same as with no port set,
    // whereas 9000 above is spelled out.
    c.port = 443;
    EXPECT_EQ(c.hostHeader(), "127.0.0.1");

    EXPECT_EQ(c.keyPrefix(), "");
    c.folderPrefix = "photos";
    EXPECT_EQ(c.keyPrefix(), "photos/");
    // Outer blanks and slashes go and the doubled slash becomes one, before a single "/" is added
    // at the end. Where nothing remains, as with " // " below, the prefix is "" and not "/".
    c.folderPrefix = " /photos//2024/ ";
    EXPECT_EQ(c.keyPrefix(), "photos/2024/");
    c.folderPrefix = " // ";
    EXPECT_EQ(c.keyPrefix(), "");
}

}  // namespace
}  // namespace wendlemark
