// Which error texts say the storage refused the account itself (the rule
// behind an account's "connected" count), as the providers write them.
#include "services/sync/account_refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace wendlemark {
namespace {

// Runs each text through accountRefusalOf and expects a kind of refusal or no result. Close
// neighbours mark the edges of the rule: WebDAV 401 refuses the account but 4010 does not, and S3
// 403 does so with InvalidAccessKeyId or SignatureDoesNotMatch but not with AccessDenied.
TEST(AccountRefusalTest, OnlyARefusedLoginSignatureOrHostKeyRefusesTheAccount) {
    using K = AccountRefusalKind;
    const struct {
        const char* name;
        std::string text;
        // No value means the text must not count against the account. The network row contains the
        // word "refused" and still expects none.
        std::optional<K> expected;
    } cases[] = {
        {"WebDAV 401", "WebDAV PROPFIND failed with 401 for <root>", K::credentials},
        {"WebDAV 401 behind a prefix", "Exception: WebDAV PUT failed with 401 for docs/a.txt",
         K::credentials},
        {"WebDAV's test", "Bad state: WebDAV rejected these credentials", K::credentials},
        {"HTTP 401", "HTTP GET https://dav.example.org/ failed with 401", K::credentials},
        {"S3 unknown key", "S3 GET <root> failed with 403 InvalidAccessKeyId: The key is unknown.",
         K::credentials},
        {"S3 other secret", "S3 PUT a.txt failed with 403 SignatureDoesNotMatch: no.",
         K::credentials},
        {"SSH login", "SshAuthError: The server refused the password for anna", K::credentials},
        {"SSH key not trusted yet",
         "SshHostKeyError: The host key of pi.local:22 is not trusted yet: ssh-ed25519 "
         "SHA256:abc. Open the account and test it to check the key and trust it.",
         K::hostKey},
        {"SSH key changed",
         "SshHostKeyError: The host key of pi.local:22 has changed: it is now ssh-ed25519 "
         "SHA256:new, the "
         "trusted key is SHA256:old. Refusing to log in. Open the account and test it to "
         "compare the keys.",
         K::hostKey},
        {"SSH key not checkable", "SshHostKeyError: The key store could not be read", K::hostKey},
        {"WebDAV 4010 is no 401", "WebDAV GET failed with 4010 for a", std::nullopt},
        {"S3 403 for a denied bucket", "S3 GET a failed with 403 AccessDenied: no.", std::nullopt},
        {"a missing file", "WebDAV GET failed with 404 for a.txt", std::nullopt},
        {"the network", "SocketException: Connection refused (127.0.0.1:1)", std::nullopt},
        {"the run interrupted", "The run was interrupted before it finished", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<AccountRefusal> refusal = accountRefusalOf(c.text);
        EXPECT_EQ(refusal.has_value(), c.expected.has_value()) << c.name;
        // Both sides are tested before they are dereferenced, so a row that goes wrong fails under
        // its name and the loop carries on with the rest.
        if (refusal && c.expected) {
            EXPECT_EQ(refusal->kind, *c.expected) << c.name;
            // The text comes back whole, including a prefix such as "Exception: ".
            EXPECT_EQ(refusal->errorText, c.text) << c.name;
        }
    }
}

// Gives accountOutcomeOf a run's file failures and expects the text of one of them, or nothing
// when the list is empty or holds only a missing file.
TEST(AccountRefusalTest, ARunTellsOfItsFirstFailureThatRefusedTheAccount) {
    const std::vector<FileFailure> none = {{"a.txt", "WebDAV GET failed with 404 for a.txt"}};
    EXPECT_EQ(accountOutcomeOf(none), std::nullopt);
    EXPECT_EQ(accountOutcomeOf({}), std::nullopt);
    // The 404 of a.txt is passed over and the 401 of b.txt is the answer. The login error of c.txt
    // comes later, so the order of the list decides.
    const std::vector<FileFailure> refused = {
        {"a.txt", "WebDAV GET failed with 404 for a.txt"},
        {"b.txt", "WebDAV PUT failed with 401 for b.txt"},
        {"c.txt", "SshAuthError: no"},
    };
    EXPECT_EQ(accountOutcomeOf(refused), "WebDAV PUT failed with 401 for b.txt");
}

}  // namespace
}  // namespace wendlemark
