/*
 * Checks the SFTP error types, how the provider classifies failures, and how attribute blocks are
 * decoded. The error tests pin the exact what() text, because hostKeyRefusalOf() has to rebuild a
 * HostKeyRefusal from that text alone. The attribute tests assemble raw reply bytes with be32()
 * and run them through SftpReader, so they need no server.
 */
#include "sftp/sftp_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sftp/sftp_errors.h"
#include "sftp/sftp_packet.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

SftpProvider unconnectedProvider() {
    SftpConfig::Fields f;
    f.host = "127.0.0.1";
    f.port = 1;
    f.username = "me";
    f.password = "pw";
    return SftpProvider(SftpConfig(std::move(f)), "/nonexistent/known_hosts");
}

TEST(SftpProviderTest, StatusErrorsQuoteTheWholePath) {
    // The explicit length 7 keeps the embedded NUL and what follows; without it the string would
    // end at "/r/a". The expected text shows both control characters as visible escapes, since a
    // raw NUL in what() would cut the message short for any C-string reader.
    EXPECT_STREQ(SftpStatusError(2, "No such file", std::string("/r/a\0b\n", 7)).what(),
                 "SftpStatusError: No such file, path = '/r/a\\u0000b\\n' (code 2)");
}

TEST(SftpProviderTest, OnlyNetworkFailuresAreTransient) {
    const SftpProvider provider = unconnectedProvider();
    struct Case {
        std::function<void()> raise;
        bool transient;
    };
    // Each case throws instead of storing an exception, so the handler's reference sees the real
    // derived type. A status reply from the server, even the general "Failure", counts as final;
    // only the socket error is transient.
    const Case cases[] = {
        {[] { throw SocketError("Connection to nas:22 closed"); }, true},
        {[] { throw SftpStatusError(2, "No such file", "/a"); }, false},
        {[] { throw SftpStatusError(3, "Permission denied", "/a"); }, false},
        {[] { throw SftpStatusError(4, "Failure", "/a"); }, false},
        {[] { throw SshAuthError("refused"); }, false},
        {[] { throw SshHostKeyError("changed"); }, false},
        {[] { throw UnsupportedError("Unsupported key type: PRIVATE KEY"); }, false},
        {[] { throw ArgumentError("SFTP needs either a password or a private key"); }, false},
        {[] { throw FileSystemError("Cannot read file", "/x", 5); }, false},
        {[] { throw CancelledError(); }, false},
        {[] { throw std::runtime_error("other"); }, false},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(provider.isTransientError(e), c.transient) << e.what();
        }
    }
    const ProviderCapabilities caps = provider.capabilities();
    EXPECT_FALSE(caps.checksumComparable);
    EXPECT_EQ(caps.checksumKind, ChecksumKind::none);
}

TEST(SftpProviderTest, AHostKeyRefusalReadsBackFromItsText) {
    const HostKeyRefusal unknown{
        HostKeyProblem::unknown, "nas.local:2222", "ssh-ed25519", "SHA256:n3wK+y/0abc", {}};
    // Two trusted fingerprints exercise the comma-separated list, and the bracketed IPv6 host puts
    // extra colons into the text that has to be parsed back.
    const HostKeyRefusal changed{HostKeyProblem::changed,
                                 "[::1]:22",
                                 "ecdsa-sha2-nistp256",
                                 "SHA256:n3wK+y/0abc",
                                 {"SHA256:0ld1", "SHA256:0ld2"}};
    const SshHostKeyError unknownError(unknown);
    EXPECT_STREQ(unknownError.what(),
                 "SshHostKeyError: The host key of nas.local:2222 is not trusted yet: ssh-ed25519 "
                 "SHA256:n3wK+y/0abc. Open the account and test it to check the key and trust "
                 "it.");
    EXPECT_EQ(unknownError.refusal(), unknown);
    const SshHostKeyError changedError(changed);
    EXPECT_STREQ(changedError.what(),
                 "SshHostKeyError: The host key of [::1]:22 has changed: it is now "
                 "ecdsa-sha2-nistp256 SHA256:n3wK+y/0abc, the trusted key is SHA256:0ld1, "
                 "SHA256:0ld2. Refusing to log in. Open the account and test it to compare the "
                 "keys.");
    // Read back also behind the wrappers' prefixes, as a run's record keeps it.
    EXPECT_EQ(hostKeyRefusalOf(unknownError.what()), unknown);
    EXPECT_EQ(hostKeyRefusalOf(changedError.what()), changed);
    EXPECT_EQ(
        hostKeyRefusalOf(std::string("Sync isolate error: Exception: ") + changedError.what()),
        changed);
    // None of these may yield a refusal: a host key error without key details, another error type,
    // a bare type prefix, an unrecognised prefix, and text after the final sentence.
    for (const std::string& other :
         {std::string(SshHostKeyError("Cannot check the host key of nas:22").what()),
          std::string(SshAuthError("refused").what()), std::string("SshHostKeyError: "),
          std::string("x ") + unknownError.what(), std::string(unknownError.what()) + " more"}) {
        EXPECT_EQ(hostKeyRefusalOf(other), std::nullopt) << other;
    }
    EXPECT_EQ(SshHostKeyError("Cannot check").refusal(), std::nullopt);
}

TEST(SftpProviderTest, StatusErrorsNameTheServersMessageAndThePath) {
    const SftpStatusError e(2, "No such file", "/home/me/a.txt");
    EXPECT_STREQ(e.what(), "SftpStatusError: No such file, path = '/home/me/a.txt' (code 2)");
    EXPECT_EQ(e.code(), 2u);
    EXPECT_EQ(e.message(), "No such file");
}

// Encodes a 32-bit value with the high byte first, so 1000 becomes 00 00 03 E8. The braces build
// the string from four chars, so zero bytes are kept.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

TEST(SftpAttributesTest, ReadsOnlyTheFieldsTheFlagsAnnounce) {
    using namespace sftp_protocol;
    struct Case {
        std::string bytes;
        std::optional<std::uint64_t> size;
        std::optional<std::uint32_t> permissions;
        std::optional<std::uint32_t> mtime;
        bool directory, regular;
    };
    // A size is 64 bits wide, sent as high half then low half: 0 and 12 give 12.
    const std::string sizeField = be32(0) + be32(12);
    // Fields follow in fixed order: size, uid and gid, permissions, access and modification time,
    // extended pairs. Access time 111 differs from the modification time so that a mix-up shows.
    // The type must be compared as a whole: a link's 0120000 contains the regular file bit
    // 0100000. Without permissions, an entry is neither directory nor regular file.
    const Case cases[] = {
        {be32(0), {}, {}, {}, false, false},
        {be32(kAttrSize) + sizeField, 12, {}, {}, false, false},
        {be32(kAttrSize | kAttrUidGid | kAttrPermissions | kAttrAccessModTime) + sizeField +
             be32(1000) + be32(1000) + be32(0100644) + be32(111) + be32(1700000000),
         12, 0100644, 1700000000, false, true},
        {be32(kAttrPermissions | kAttrExtended) + be32(040755) + be32(2) + be32(1) + "a" + be32(2) +
             "bc" + be32(0) + be32(3) + "xyz",
         {},
         040755,
         {},
         true,
         false},
        {be32(kAttrPermissions) + be32(0120777), {}, 0120777, {}, false, false},  // a link
        {be32(kAttrPermissions) + be32(010644), {}, 010644, {}, false, false},    // a pipe
    };
    for (const Case& c : cases) {
        // The length-prefixed "tail" reads back correctly only if attributes() stopped exactly at
        // the end of its block, having also consumed the uid, gid and extended pairs it does not
        // report.
        const std::string bytes = c.bytes + be32(4) + "tail";
        SftpReader reader(bytes);
        const SftpAttributes a = reader.attributes();
        EXPECT_EQ(a.size, c.size);
        EXPECT_EQ(a.permissions, c.permissions);
        EXPECT_EQ(a.modifiedSeconds, c.mtime);
        EXPECT_EQ(a.isDirectory(), c.directory);
        EXPECT_EQ(a.isRegularFile(), c.regular);
        EXPECT_EQ(reader.str(), "tail") << "read too much or too little";
    }
}

TEST(SftpAttributesTest, ATruncatedReplyIsAProtocolError) {
    // The flags announce an eight-byte size but only four bytes follow. The reader must throw
    // instead of returning a partial value.
    const std::string bytes = be32(sftp_protocol::kAttrSize) + be32(0);
    SftpReader reader(bytes);
    EXPECT_THROW(reader.attributes(), SocketError);
}

}  // namespace
}  // namespace wendlemark
