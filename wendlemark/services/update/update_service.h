// Whether a newer release of the application exists: a small JSON manifest
// fetched over HTTPS from the vendor's download server, validated strictly
// and compared with the running version.
#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSslCertificate>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/secrets_backend.h"
#include "services/platform/platform_key.h"
#include "services/update/semantic_version.h"
#include "util/errors.h"

namespace wendlemark {

// The texts of the check's failures. None of them reaches the user: an
// automatic check turns every failure into "no release", a forced one into
// UpdateCheckException. They are what the log shows.
namespace update_messages {
inline constexpr std::string_view kCouldNotCheck = "Could not check for updates.";
inline constexpr std::string_view kMustUseHttps = "must use HTTPS";
inline constexpr std::string_view kUnexpectedResponse = "Unexpected update manifest response";
// Followed by the path of the offending member ("notesUrl", "platforms.linux.url").
inline constexpr std::string_view kInvalidPrefix = "Invalid ";
inline constexpr std::string_view kInvalidChecksum = "Invalid installer checksum";
inline constexpr std::string_view kTooLarge = "The update manifest is larger than allowed";
inline constexpr std::string_view kNotUtf8 = "The update manifest is not UTF-8 text";
inline constexpr std::string_view kRedirectNotHttps =
    "The update manifest was redirected to an address that is not HTTPS";
inline constexpr std::string_view kTooManyRedirects =
    "The update manifest was redirected too often";
inline constexpr std::string_view kOpenTimedOut = "Opening the update manifest request timed out";
inline constexpr std::string_view kResponseTimedOut =
    "The update manifest server did not respond in time";
inline constexpr std::string_view kBodyStalled = "The update manifest stopped arriving";
}  // namespace update_messages

// The keychain item (under the application's one keychain service) that holds
// the time of the last automatic check, as ISO 8601 text in UTC.
inline constexpr std::string_view kLastAutomaticCheckItemKey = "update.lastAutomaticCheck";

// A release newer than the running one.
struct ReleaseInfo {
    // Keeps the manifest's text, which is what callers show.
    SemanticVersion version;
    // The installer's download address (the manifest's "url").
    QUrl downloadUrl;
    // The release notes (the manifest's "notesUrl").
    QUrl notesUrl;
};

// The failure of a check the user asked for, whatever its cause.
class UpdateCheckException : public Exception {
public:
    UpdateCheckException();
};

// How the manifest is fetched.
struct ManifestFetchSettings {
    // From the start of a request until it has been sent: name lookup,
    // connecting, the TLS handshake and writing the request.
    std::chrono::milliseconds openTimeout{15'000};
    // From the request sent until the response's headers have arrived.
    std::chrono::milliseconds responseTimeout{15'000};
    // The longest wait for the next part of the body.
    std::chrono::milliseconds bodyStallTimeout{15'000};
    std::int64_t maxBodyBytes = 1 << 20;
    // Redirects are followed only to https addresses, at most this many.
    int maxRedirects = 5;
    // The certificate authorities a server's chain must lead to; none means
    // the system's.
    std::optional<QList<QSslCertificate>> trustedCertificates;
};

// The parts of an UpdateService that tests and hosts replace.
struct UpdateServiceOptions {
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // The manifest text (valid UTF-8) at an address, or a failure.
    using Fetch = std::function<QFuture<std::string>(const QUrl&)>;

    // Empty: the system clock.
    Clock clock;
    // Used by the default fetch.
    ManifestFetchSettings fetchSettings;
    // Empty: UpdateService::fetchManifest with fetchSettings.
    Fetch fetch;
    // The member of the manifest's "platforms" that names this system's installer.
    std::string platformKey = std::string(wendlemark::platformKey());
};

// Two ways of asking: check(version) is the automatic check after start-up,
// which fetches at most once every 24 hours and never fails (a failure gives
// no release); check(version, true) is the user's, which always fetches and
// fails with UpdateCheckException.
//
// Main thread only: the fetch and the last-check item answer through its
// event loop, and every future the service returns is fulfilled there.
// Destroying the service cancels the futures of automatic checks still
// waiting.
class UpdateService {
public:
    // The stored time of the last automatic check (text or none), and storing it.
    using ReadLastCheck = std::function<QFuture<std::optional<std::string>>()>;
    using StoreLastCheck = std::function<QFuture<void>(const std::string& isoUtcTime)>;

    // throw ArgumentError (named manifestUrl, "must use HTTPS") for an address
    // that is not https, names no host or carries user information
    UpdateService(QUrl manifestUrl, ReadLastCheck readLastCheck, StoreLastCheck storeLastCheck,
                  UpdateServiceOptions options = {});
    UpdateService(const UpdateService&) = delete;
    UpdateService& operator=(const UpdateService&) = delete;
    ~UpdateService();

    // The service of the shipped application: the manifest address set at
    // build time, the last-check time in the keychain item of `keychain`.
    static std::unique_ptr<UpdateService> production(std::shared_ptr<SecretsBackend> keychain);
    // The build's manifest address.
    static QUrl productionManifestUrl();
    // Reading and storing the last-check time as the item kLastAutomaticCheckItemKey.
    static ReadLastCheck lastCheckReader(std::shared_ptr<SecretsBackend> keychain);
    static StoreLastCheck lastCheckWriter(std::shared_ptr<SecretsBackend> keychain);

    const QUrl& manifestUrl() const noexcept { return manifestUrl_; }

    // The release when the manifest's version is above runningVersion, else
    // none.
    //
    // Not forced: overlapping calls share one check (the later callers' version
    // is not looked at). The check is due when no time is stored, the stored
    // text is unreadable, the stored time lies in the future (a clock set
    // back must not stop checks for good) or is at least 24 hours old; a due
    // check stores the current time first and then fetches, so a failed
    // check also waits 24 hours. Any failure, the keychain's included, gives
    // none.
    //
    // Forced: fetches at once, beside any automatic check and without storing
    // a time; any failure (network, status, body, manifest, either version
    // text) fails the future with UpdateCheckException.
    QFuture<std::optional<ReleaseInfo>> check(const std::string& runningVersion,
                                              bool force = false);

    // The default fetch: one GET on a network access manager of its own,
    // deleted with every connection when the fetch ends, however it ends.
    // Answers the body as text; fails with SocketError (network, TLS, time
    // limits), Exception (a status other than 200, a body above the limit, a
    // refused redirect) or FormatError (a body that is not UTF-8).
    static QFuture<std::string> fetchManifest(const QUrl& url,
                                              const ManifestFetchSettings& settings);

    // The release a manifest describes for `platformKey`.
    // throw FormatError ("Invalid <path>", "Invalid installer checksum", or
    // the version parser's error)
    static ReleaseInfo parseManifest(std::string_view text, std::string_view platformKey);

private:
    using Result = std::optional<ReleaseInfo>;

    void startAutomaticCheck(const std::string& runningVersion);
    void fetchForAutomaticCheck(const std::string& runningVersion);
    void finishAutomaticCheck(const Result& result);
    QFuture<Result> fetchAndParse(const std::string& runningVersion, bool forced);

    QUrl manifestUrl_;
    UpdateServiceOptions::Fetch fetch_;
    UpdateServiceOptions::Clock clock_;
    std::string platformKey_;
    ReadLastCheck readLastCheck_;
    StoreLastCheck storeLastCheck_;
    // The callers of the pending automatic check, answered together.
    bool automaticPending_ = false;
    std::vector<std::shared_ptr<QPromise<Result>>> automaticWaiters_;
    // Continuations run on this object; declared last, so it goes (and takes
    // them along) before anything they use.
    QObject context_;
};

}  // namespace wendlemark
