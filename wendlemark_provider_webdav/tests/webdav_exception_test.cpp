/*
 * Pins the message format of WebDavException and the provider's choice of errors worth another
 * attempt. It needs no server: the errors are built by hand and passed straight to
 * isTransientError.
 */
#include "webdav/webdav_exception.h"

#include <gtest/gtest.h>

#include "http/http_client_error.h"
#include "webdav/webdav_config.h"
#include "webdav/webdav_provider.h"

namespace wendlemark {
namespace {

TEST(WebDavExceptionTest, TextForms) {
    EXPECT_STREQ(WebDavException("PUT", 507, "docs/a.txt").what(),
                 "WebDAV PUT failed with 507 for docs/a.txt");
    EXPECT_STREQ(WebDavException("PROPFIND", 403, "").what(),
                 "WebDAV PROPFIND failed with 403 for <root>");
    EXPECT_STREQ(WebDavException("PUT", 409, "format marker").what(),
                 "WebDAV PUT failed with 409 for format marker");
    // The explicit length of 5 keeps the NUL inside the string, which would otherwise end at "a".
    // Control characters must appear escaped in the message.
    EXPECT_STREQ(WebDavException("GET", 404, std::string("a\0b\nc", 5)).what(),
                 "WebDAV GET failed with 404 for a\\u0000b\\nc");
    const WebDavException e("DELETE", 423, "a/b");
    EXPECT_EQ(e.method(), "DELETE");
    EXPECT_EQ(e.statusCode(), 423);
    EXPECT_EQ(e.path(), "a/b");
    EXPECT_EQ(errorText(e), "WebDAV DELETE failed with 423 for a/b");
}

TEST(WebDavExceptionTest, WhichErrorsAreWorthAnotherAttempt) {
    // The URL only has to be well formed, since the test asks this provider for nothing but
    // isTransientError and capabilities.
    WebDavProvider provider(WebDavConfig::create("http://127.0.0.1:1/dav/", "u", "p", ""));
    struct Case {
        int status;
        bool transient;
    };
    // The 5xx range is transient up to its edge, so 599 passes and 600 does not, with 507
    // (insufficient storage) as the exception. Of the 4xx codes listed, only 408, 423 and 429
    // pass.
    const Case cases[] = {{408, true},  {423, true},  {429, true},  {500, true},  {503, true},
                          {599, true},  {400, false}, {401, false}, {403, false}, {404, false},
                          {405, false}, {409, false}, {412, false}, {507, false}, {600, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(provider.isTransientError(WebDavException("PUT", c.status, "f")), c.transient)
            << c.status;
    }
    // Failures of the connection are worth another attempt; a cancellation, a malformed reply and
    // a local file error are not.
    EXPECT_TRUE(provider.isTransientError(SocketError("Connection reset by peer")));
    EXPECT_TRUE(provider.isTransientError(HttpClientError("HTTP request failed: x")));
    EXPECT_FALSE(provider.isTransientError(CancelledError()));
    EXPECT_FALSE(provider.isTransientError(FormatError("Malformed XML: x")));
    EXPECT_FALSE(provider.isTransientError(StateError("x")));
    EXPECT_FALSE(provider.isTransientError(FileSystemError("Cannot read file", "/x", 5)));
    EXPECT_FALSE(provider.isTransientError(std::runtime_error("x")));

    EXPECT_FALSE(provider.capabilities().checksumComparable);
    EXPECT_EQ(provider.capabilities().checksumKind, ChecksumKind::none);
}

}  // namespace
}  // namespace wendlemark
