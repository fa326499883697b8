// The update check without a network: the manifest reader, the 24-hour gate
// with a manual clock and a counting fetch, and how failures come out.
#include "services/update/update_service.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/keychain_error.h"
#include "data/keychain_secrets_backend.h"
#include "data/memory_secrets_backend.h"
#include "testkit/testkit.h"
#include "tests/wait_for.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace std::chrono_literals;
using testkit::waitFor;
using Clock = std::chrono::system_clock;

// The right length and valid hexadecimal digits, which is all the manifest reader asks of a
// checksum.
const std::string kChecksum(64, 'a');

// Holds entries for two platforms with different addresses, so a test can tell which one was read.
// The addresses do not change with the version argument.
std::string manifest(const std::string& version = "1.5.0") {
    return R"({"version":")" + version +
           R"(","notesUrl":"https://example.invalid/notes/1.5.0","platforms":{"linux":{"url":"https://example.invalid/wendlemark-1.5.0.tar.gz","sha256":")" +
           kChecksum + R"("},"macos":{"url":"https://example.invalid/w.dmg","sha256":")" +
           kChecksum + R"("}}})";
}

// ---------------------------------------------------------------------------
// The manifest

TEST(UpdateManifestTest, ReadsTheReleaseOfThisPlatform) {
    // A pre-release version must survive the reading unchanged, suffix included.
    const ReleaseInfo release = UpdateService::parseManifest(manifest("1.5.0-rc.1"), "linux");
    EXPECT_EQ(release.version.text(), "1.5.0-rc.1");
    EXPECT_EQ(release.downloadUrl.toString().toStdString(),
              "https://example.invalid/wendlemark-1.5.0.tar.gz");
    EXPECT_EQ(release.notesUrl.toString().toStdString(), "https://example.invalid/notes/1.5.0");
    EXPECT_EQ(UpdateService::parseManifest(manifest(), "macos").downloadUrl.toString(),
              "https://example.invalid/w.dmg");
}

// One broken manifest, with a label for the trace and the exact message expected from the reader.
struct ManifestCase {
    const char* what;
    std::string text;
    std::string message;
};

TEST(UpdateManifestTest, NamesWhatIsWrong) {
    // All members except the version, without the outer braces. A row can thus put its own version
    // in front or leave it out.
    const std::string platform =
        R"("notesUrl":"https://example.invalid/n","platforms":{"linux":{"url":"https://example.invalid/i","sha256":")" +
        kChecksum + R"("}})";
    // The entry is inserted as raw JSON, so a row can also pass something that is not an object,
    // such as a string.
    const auto withLinux = [](const std::string& entry) {
        return R"({"version":"1.5.0","notesUrl":"https://example.invalid/n","platforms":{"linux":)" +
               entry + "}}";
    };
    // The value is raw JSON and brings its own quotes; the rest of the manifest is valid, so the
    // notes address is the only thing that can be refused.
    const auto withNotes = [&](const std::string& notes) {
        return R"({"version":"1.5.0","notesUrl":)" + notes +
               R"(,"platforms":{"linux":{"url":"https://example.invalid/i","sha256":")" +
               kChecksum + R"("}}})";
    };
    // Varies the installer's address and keeps a valid checksum beside it.
    const auto withUrl = [&](const std::string& url) {
        return withLinux(R"({"url":)" + url + R"(,"sha256":")" + kChecksum + R"("})");
    };
    // Varies the checksum and keeps a valid address beside it. The value brings its own quotes.
    const auto withSha = [&](const std::string& sha) {
        return withLinux(R"({"url":"https://example.invalid/i","sha256":)" + sha + "}");
    };
    // The rows also fix the order of the checks: a manifest with neither notes nor platforms is
    // reported for its notesUrl. An absent or empty checksum is named by its path, while one with
    // a wrong length or digit gets the message about the installer checksum.
    const std::vector<ManifestCase> cases = {
        {"not JSON", "{\"version\":", "Invalid manifest"},
        {"not an object", "[1,2]", "Invalid manifest"},
        {"empty text", "", "Invalid manifest"},
        {"no version", "{" + platform + "}", "Invalid version"},
        {"empty version", R"({"version":"",)" + platform + "}", "Invalid version"},
        {"numeric version", R"({"version":1,)" + platform + "}", "Invalid version"},
        {"no notes", R"({"version":"1.5.0"})", "Invalid notesUrl"},
        {"empty notes", withNotes(R"("")"), "Invalid notesUrl"},
        {"http notes", withNotes(R"("http://example.invalid/n")"), "Invalid notesUrl"},
        {"notes with user", withNotes(R"("https://u:p@example.invalid/n")"), "Invalid notesUrl"},
        {"notes without host", withNotes(R"("https:///n")"), "Invalid notesUrl"},
        {"notes not an address", withNotes(R"("not a url")"), "Invalid notesUrl"},
        {"no platforms", R"({"version":"1.5.0","notesUrl":"https://example.invalid/n"})",
         "Invalid platforms"},
        {"platforms a list",
         R"({"version":"1.5.0","notesUrl":"https://example.invalid/n","platforms":[]})",
         "Invalid platforms"},
        {"no linux entry",
         R"({"version":"1.5.0","notesUrl":"https://example.invalid/n","platforms":{"macos":{}}})",
         "Invalid platforms.linux"},
        {"linux entry a string", withLinux(R"("x")"), "Invalid platforms.linux"},
        {"no url", withLinux(R"({"sha256":")" + kChecksum + R"("})"),
         "Invalid platforms.linux.url"},
        {"ftp url", withUrl(R"("ftp://example.invalid/i")"), "Invalid platforms.linux.url"},
        {"http url", withUrl(R"("http://example.invalid/i")"), "Invalid platforms.linux.url"},
        {"url with user", withUrl(R"("https://user@example.invalid/i")"),
         "Invalid platforms.linux.url"},
        {"no checksum", withLinux(R"({"url":"https://example.invalid/i"})"),
         "Invalid platforms.linux.sha256"},
        {"empty checksum", withSha(R"("")"), "Invalid platforms.linux.sha256"},
        {"63 digits", withSha('"' + std::string(63, 'a') + '"'), "Invalid installer checksum"},
        {"65 digits", withSha('"' + std::string(65, 'a') + '"'), "Invalid installer checksum"},
        {"not hexadecimal", withSha('"' + std::string(63, 'a') + "g\""),
         "Invalid installer checksum"},
        {"bad version text", R"({"version":"1.5",)" + platform + "}", "Could not parse \"1.5\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            UpdateService::parseManifest(c.text, "linux");
            // Reached only if the reader accepted the text. Any exception other than FormatError
            // leaves the loop and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Upper-case digits are as good as lower-case ones; other members are ignored.
    EXPECT_NO_THROW(UpdateService::parseManifest(
        withSha('"' + std::string(32, 'A') + std::string(32, '9') + "\",\"size\":3"), "linux"));
}

// ---------------------------------------------------------------------------
// Construction

TEST(UpdateServiceTest, TheManifestAddressMustBeHttps) {
    auto backend = std::make_shared<MemorySecretsBackend>();
    // The rows cover a wrong scheme, credentials in the address, a missing host and a relative
    // address. All are refused with the same argument name and message.
    for (const char* address :
         {"http://example.invalid/latest.json", "https://user:pw@example.invalid/latest.json",
          "https:///latest.json", "ftp://example.invalid/latest.json", "latest.json"}) {
        SCOPED_TRACE(address);
        try {
            UpdateService(QUrl(address), UpdateService::lastCheckReader(backend),
                          UpdateService::lastCheckWriter(backend));
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name(), "manifestUrl");
            EXPECT_EQ(e.message(), "must use HTTPS");
        }
    }
    // The full text also quotes the refused value, which the parts checked in the loop do not
    // show.
    EXPECT_EQ(
        std::string(
            ArgumentError("must use HTTPS", "manifestUrl", "http://example.invalid/latest.json")
                .what()),
        "Invalid argument (manifestUrl): must use HTTPS: \"http://example.invalid/latest.json\"");
    // QUrl turns the scheme into lower case when it parses an address, so the spelling in capitals
    // is accepted.
    EXPECT_NO_THROW(UpdateService(QUrl("HTTPS://example.invalid/latest.json"),
                                  UpdateService::lastCheckReader(backend),
                                  UpdateService::lastCheckWriter(backend)));
}

TEST(UpdateServiceTest, TheProductionServiceUsesTheBuildsAddress) {
    const auto service = UpdateService::production(std::make_shared<MemorySecretsBackend>());
    EXPECT_EQ(service->manifestUrl(), UpdateService::productionManifestUrl());
    EXPECT_EQ(service->manifestUrl().scheme(), "https");
    EXPECT_EQ(service->manifestUrl().path(), "/latest.json");
    // The host may differ between builds, so the test asks only that there is one.
    EXPECT_FALSE(service->manifestUrl().host().isEmpty());
}

TEST(UpdateServiceTest, TheUsersFailureHasOneText) {
    const UpdateCheckException e;
    EXPECT_STREQ(e.what(), "Could not check for updates.");
    EXPECT_EQ(e.message(), "Could not check for updates.");
}

// ---------------------------------------------------------------------------
// Checks with a manual clock, an in-memory keychain and a counting fetch

const std::string kLastCheckKey(kLastAutomaticCheckItemKey);
// 2024-05-01T09:30:00Z
const Clock::time_point kNow = Clock::time_point(1714555800s);
// The same moment as kNow in the form the service stores: UTC, with milliseconds and a trailing Z.
const std::string kNowText = "2024-05-01T09:30:00.000Z";

// Gives the service a clock, a store and a fetch that the test controls. The lambdas read the
// members when they are called, so a test can move the time or change the answer between two
// checks of one service.
class UpdateCheckTest : public ::testing::Test {
protected:
    // Takes the backend that is set at the time of the call. A test that replaces the backend has
    // to do so before it builds the next service.
    std::unique_ptr<UpdateService> makeService() {
        UpdateServiceOptions options;
        options.clock = [this] { return now; };
        options.fetch = [this](const QUrl& url) {
            fetchedUrls.push_back(url.toString().toStdString());
            // Records what the store held when the fetch was called, which shows whether the time
            // had been written by then.
            storedAtFetch.push_back(backend->item(kLastCheckKey));
            // A pending promise comes before a failure, and a failure before the text. While the
            // promise is set, all fetches share it and complete together.
            if (pendingFetch) {
                QFuture<std::string> future = pendingFetch->future();
                return future;
            }
            if (fetchFailure)
                return failedFuture<std::string>(std::make_exception_ptr(*fetchFailure));
            return QtFuture::makeReadyFuture(fetchText);
        };
        return std::make_unique<UpdateService>(QUrl("https://example.invalid/latest.json"),
                                               UpdateService::lastCheckReader(backend),
                                               UpdateService::lastCheckWriter(backend), options);
    }

    // Leaves out the second argument of check(), which makes it an automatic check that obeys the
    // daily gate and hides failures.
    std::optional<ReleaseInfo> automatic(UpdateService& service, const std::string& running) {
        return waitFor(service.check(running));
    }

    std::shared_ptr<MemorySecretsBackend> backend = std::make_shared<MemorySecretsBackend>();
    Clock::time_point now = kNow;
    std::string fetchText = manifest("1.5.0");
    std::optional<SocketError> fetchFailure;
    // While this is set, a fetch stays open until the test finishes the promise.
    std::shared_ptr<QPromise<std::string>> pendingFetch;
    std::vector<std::string> fetchedUrls;
    // One entry per fetch, in step with fetchedUrls; an entry is empty if no time was stored.
    std::vector<std::optional<std::string>> storedAtFetch;
};

TEST_F(UpdateCheckTest, TheRunningVersionDecides) {
    struct Case {
        const char* manifestVersion;
        const char* running;
        bool release;
    };
    // A pre-release ranks below its release, so 1.4.0-beta.2 is not offered to 1.4.0, while 1.4.0
    // is offered to 1.4.0-beta.2. A build suffix counts as newer here, so 1.4.0+7 is offered to
    // 1.4.0, although the precedence rules of Semantic Versioning ignore it.
    for (const Case& c : std::vector<Case>{{"1.4.0", "1.4.0", false},
                                           {"1.4.1", "1.4.0", true},
                                           {"1.4.0-beta.2", "1.4.0", false},
                                           {"1.4.0+7", "1.4.0", true},
                                           {"1.3.9", "1.4.0", false},
                                           {"1.4.0", "1.4.0-beta.2", true}}) {
        SCOPED_TRACE(std::string(c.manifestVersion) + " against " + c.running);
        fetchText = manifest(c.manifestVersion);
        auto service = makeService();
        const auto forced = waitFor(service->check(c.running, true));
        // The backend is shared by all rows, and the automatic check of the row before has stored
        // the current time. An old time makes this check due again.
        backend->setItem(kLastCheckKey, "2020-01-01T00:00:00.000Z");
        const auto automaticResult = automatic(*service, c.running);
        // Fatal, because the values are read below.
        ASSERT_EQ(forced.has_value(), c.release);
        ASSERT_EQ(automaticResult.has_value(), c.release);
        if (c.release) {
            EXPECT_EQ(forced->version.text(), c.manifestVersion);
            EXPECT_EQ(forced->downloadUrl.toString(),
                      "https://example.invalid/wendlemark-1.5.0.tar.gz");
        }
    }
}

TEST_F(UpdateCheckTest, TheGateOpensOnceADay) {
    struct Case {
        const char* what;
        // Empty means that no item is stored at all, which differs from the row with an empty
        // text.
        std::optional<std::string> stored;
        bool fetches;
    };
    // Times are relative to 2024-05-01T09:30Z, and the limit is inclusive: exactly 24 hours opens
    // the gate. A time in the future opens it as well, since otherwise a clock that was once wrong
    // could block checks for long. In the last row 11:31+02:00 is 09:31Z, one minute short of a
    // day.
    const std::vector<Case> cases = {
        {"never checked", std::nullopt, true},
        {"23 h 59 min ago", "2024-04-30T09:31:00.000Z", false},
        {"just now", kNowText, false},
        {"exactly 24 h ago", "2024-04-30T09:30:00.000Z", true},
        {"a week ago", "2024-04-24T09:30:00.000Z", true},
        {"in the future (clock set back)", "2024-05-01T10:30:00.000Z", true},
        {"unreadable", "yesterday", true},
        {"empty", "", true},
        // Another zone, as any ISO 8601 writer may give it: 23 h 59 min ago.
        {"offset form, 23 h 59 min ago", "2024-04-30T11:31:00+02:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before makeService(), which binds the service to the backend of that moment.
        backend = std::make_shared<MemorySecretsBackend>();
        if (c.stored)
            backend->setItem(kLastCheckKey, *c.stored);
        fetchedUrls.clear();
        storedAtFetch.clear();
        auto service = makeService();
        const auto release = automatic(*service, "1.4.0");
        if (c.fetches) {
            // Fatal, because the first entries of both lists are read below.
            ASSERT_EQ(fetchedUrls.size(), 1u);
            EXPECT_EQ(fetchedUrls[0], "https://example.invalid/latest.json");
            // The time is stored before the fetch starts.
            EXPECT_EQ(storedAtFetch[0], kNowText);
            EXPECT_TRUE(release.has_value());
            EXPECT_EQ(backend->item(kLastCheckKey), kNowText);
        } else {
            EXPECT_TRUE(fetchedUrls.empty());
            EXPECT_FALSE(release.has_value());
            // A check that is not due leaves the stored text as it was; the offset form is not
            // rewritten into the service's own form.
            EXPECT_EQ(backend->item(kLastCheckKey), c.stored);
        }
    }
}

TEST_F(UpdateCheckTest, AnAutomaticFailureGivesNoneAndStillWaitsADay) {
    fetchFailure = SocketError("Connection refused");
    auto service = makeService();
    // The caller cannot tell this failure from "no update": both give an empty result.
    EXPECT_FALSE(automatic(*service, "1.4.0").has_value());
    EXPECT_EQ(backend->item(kLastCheckKey), kNowText);
    EXPECT_EQ(fetchedUrls.size(), 1u);

    fetchFailure.reset();
    // The fetch would succeed by now, so the empty result and the unchanged count come from the
    // gate alone.
    now = kNow + 23h;
    EXPECT_FALSE(automatic(*service, "1.4.0").has_value());
    EXPECT_EQ(fetchedUrls.size(), 1u);
    // Exactly 24 hours after the failed attempt the gate opens, and the second fetch takes place.
    now = kNow + 24h;
    EXPECT_TRUE(automatic(*service, "1.4.0").has_value());
    EXPECT_EQ(fetchedUrls.size(), 2u);
    EXPECT_EQ(backend->item(kLastCheckKey), "2024-05-02T09:30:00.000Z");
}

TEST_F(UpdateCheckTest, AForcedCheckFailsWithTheUsersExceptionAndStoresNothing) {
    struct Case {
        const char* what;
        std::optional<SocketError> failure;
        std::string text;
        std::string running;
    };
    // Three different stages go wrong: the fetch, the reading of the manifest, and the parsing of
    // the running version "1.4". The caller sees the same exception for each.
    const std::vector<Case> cases = {
        {"offline", SocketError("Connection refused"), manifest(), "1.4.0"},
        {"a bad manifest", std::nullopt, "{}", "1.4.0"},
        {"a bad running version", std::nullopt, manifest(), "1.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fetchFailure = c.failure;
        fetchText = c.text;
        auto service = makeService();
        EXPECT_THROW(waitFor(service->check(c.running, true)), UpdateCheckException);
        // A failed forced check leaves no time behind, so the automatic check that follows is
        // still due.
        EXPECT_FALSE(backend->item(kLastCheckKey).has_value());
        // The same failure in an automatic check is silent.
        EXPECT_FALSE(automatic(*service, c.running).has_value());
        // The automatic check stores the time even when the running version cannot be parsed.
        EXPECT_EQ(backend->item(kLastCheckKey), kNowText);
        // Drops the time just stored, so the next row starts with an empty store.
        backend = std::make_shared<MemorySecretsBackend>();
    }
}

TEST_F(UpdateCheckTest, AForcedCheckIgnoresTheGate) {
    // Closes the gate for automatic checks: the last one was just now.
    backend->setItem(kLastCheckKey, kNowText);
    auto service = makeService();
    EXPECT_TRUE(waitFor(service->check("1.4.0", true)).has_value());
    EXPECT_TRUE(waitFor(service->check("1.4.0", true)).has_value());
    // Two forced checks one after the other fetch twice; the second does not reuse the first
    // result.
    EXPECT_EQ(fetchedUrls.size(), 2u);
    EXPECT_EQ(backend->item(kLastCheckKey), kNowText);
}

TEST_F(UpdateCheckTest, AKeychainFailureGivesNoneWithoutFetching) {
    backend->setFailure(KeychainError(7, "no keychain"));
    auto service = makeService();
    // The keychain's error does not reach the caller. It is not taken for "never checked" either,
    // since that would have led to a fetch.
    EXPECT_FALSE(automatic(*service, "1.4.0").has_value());
    EXPECT_TRUE(fetchedUrls.empty());

    // Reading works, storing fails: still no fetch.
    struct FailingWrites : SecretsBackend {
        // Serves reads and removals, so the service finds a working store without a time in it,
        // and the check is due.
        std::shared_ptr<MemorySecretsBackend> inner = std::make_shared<MemorySecretsBackend>();
        QFuture<std::optional<std::string>> read(const std::string& key) override {
            return inner->read(key);
        }
        // The failure is delivered through the future and not thrown from the call itself.
        QFuture<void> write(const std::string&, const std::string&) override {
            return failedFuture<void>(std::make_exception_ptr(KeychainError(7, "read-only")));
        }
        QFuture<void> remove(const std::string& key) override { return inner->remove(key); }
    };
    auto readOnly = std::make_shared<FailingWrites>();
    UpdateServiceOptions options;
    options.clock = [this] { return now; };
    options.fetch = [this](const QUrl& url) {
        fetchedUrls.push_back(url.toString().toStdString());
        return QtFuture::makeReadyFuture(fetchText);
    };
    // Built by hand because makeService() is tied to the memory backend.
    UpdateService service2(QUrl("https://example.invalid/latest.json"),
                           UpdateService::lastCheckReader(readOnly),
                           UpdateService::lastCheckWriter(readOnly), options);
    EXPECT_FALSE(waitFor(service2.check("1.4.0")).has_value());
    // Without a stored time the gate would never close and each automatic check would fetch again,
    // so a check that cannot store does not fetch.
    EXPECT_TRUE(fetchedUrls.empty());
}

TEST_F(UpdateCheckTest, OverlappingAutomaticChecksShareOneFetch) {
    // Keeps the fetch open, so that the checks below overlap for certain.
    pendingFetch = std::make_shared<QPromise<std::string>>();
    pendingFetch->start();
    auto service = makeService();
    // Neither call is waited for, so the second one arrives while the first is still on its way to
    // the fetch.
    auto first = service->check("1.4.0");
    auto second = service->check("1.4.0");
    // Wait until the fetch has started, then a third caller joins.
    EXPECT_TRUE(testkit::waitUntil([&] { return !fetchedUrls.empty(); }));
    auto third = service->check("1.4.0");
    // A forced check runs beside the pending one.
    auto forced = service->check("1.4.0", true);
    // The three automatic checks account for one fetch and the forced check for the other.
    EXPECT_TRUE(testkit::waitUntil([&] { return fetchedUrls.size() == 2; }));

    // Both fetches returned futures of this one promise, so a single result completes all four
    // checks.
    pendingFetch->addResult(manifest("1.5.0"));
    pendingFetch->finish();
    for (auto* f : {&first, &second, &third, &forced}) {
        const auto release = waitFor(*f);
        ASSERT_TRUE(release.has_value());
        EXPECT_EQ(release->version.text(), "1.5.0");
    }
    // Completing the checks must not start another fetch for the callers that joined.
    EXPECT_EQ(fetchedUrls.size(), 2u);

    // Once it has completed, a new call starts a new check (not due: no fetch).
    pendingFetch.reset();
    // The first check stored the current time, so the gate is closed. An empty result here also
    // shows that the earlier release is not handed out again.
    EXPECT_FALSE(automatic(*service, "1.4.0").has_value());
    EXPECT_EQ(fetchedUrls.size(), 2u);
}

TEST_F(UpdateCheckTest, DestroyingTheServiceCancelsWaitingChecks) {
    pendingFetch = std::make_shared<QPromise<std::string>>();
    pendingFetch->start();
    auto service = makeService();
    auto waiting = service->check("1.4.0");
    // Makes sure that the check is in the middle of its fetch when the service is destroyed, not
    // still reading the store.
    EXPECT_TRUE(testkit::waitUntil([&] { return !fetchedUrls.empty(); }));
    service.reset();
    // Holds right after the destructor, without running the event loop, so a waiting caller is not
    // left with a future that never completes.
    EXPECT_TRUE(waiting.isCanceled());
    // The fetch completes after its service is gone, and this late result must not disturb
    // anything.
    pendingFetch->addResult(manifest());
    pendingFetch->finish();
}

// The last-check time in the real Secret Service, through the keychain
// backend the shipped service uses (scripts/test-servers/with-keyring).
TEST(UpdateLastCheckKeychainTest, RoundTrip) {
    // Needs a private keyring, so that the user's own one is not touched. Without it the test is
    // skipped, unless the run demands its servers, in which case the missing keyring is a failure.
    if (testkit::env("WENDLEMARK_TEST_KEYRING") != "1") {
        if (testkit::env("WENDLEMARK_REQUIRE_SERVERS") == "1")
            FAIL() << "no private keyring: run through scripts/test-servers/with-keyring";
        GTEST_SKIP() << "no private keyring (scripts/test-servers/with-keyring)";
    }
    auto keychain = std::make_shared<KeychainSecretsBackend>();
    // Removes what an earlier run may have left, since a stored time could close the gate for the
    // first check.
    waitFor(keychain->remove(kLastCheckKey));
    // Captured by reference, so the assignments below move the service's clock.
    Clock::time_point now = kNow;
    int fetches = 0;
    UpdateServiceOptions options;
    options.clock = [&now] { return now; };
    options.fetch = [&fetches](const QUrl&) {
        ++fetches;
        return QtFuture::makeReadyFuture(manifest("1.5.0"));
    };
    UpdateService service(QUrl("https://example.invalid/latest.json"),
                          UpdateService::lastCheckReader(keychain),
                          UpdateService::lastCheckWriter(keychain), options);

    EXPECT_TRUE(waitFor(service.check("1.4.0")).has_value());
    EXPECT_EQ(fetches, 1);
    // Read back through the keychain itself, so this checks the stored form and not a value
    // remembered by the service.
    EXPECT_EQ(waitFor(keychain->read(kLastCheckKey)), kNowText);

    now = kNow + 23h;
    // The gate stays closed only if the time read from the keyring can be parsed again, because an
    // unreadable one would count as due.
    EXPECT_FALSE(waitFor(service.check("1.4.0")).has_value());
    EXPECT_EQ(fetches, 1);
    now = kNow + 24h;
    EXPECT_TRUE(waitFor(service.check("1.4.0")).has_value());
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(waitFor(keychain->read(kLastCheckKey)), "2024-05-02T09:30:00.000Z");
    // Leaves the keyring without the item, as it was at the start.
    waitFor(keychain->remove(kLastCheckKey));
}

}  // namespace
}  // namespace wendlemark
