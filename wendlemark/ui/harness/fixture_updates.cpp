/*
 * Plays the update side of the fixture, answering from a few fields a test sets. The automatic
 * check reads those fields directly, while the service built by makeService gets a JSON manifest
 * through fetchManifest, which either asks the local HTTPS server or composes the same document
 * itself. serveManifest starts the server on first use, reset stops using it but leaves it
 * running, and stopServing destroys it.
 */
#include "ui/harness/fixture_updates.h"

#include <QByteArray>
#include <QUrl>
#include <exception>
#include <utility>

#include "data/failed_future.h"
#include "data/secrets.h"
#include "services/update/semantic_version.h"
#include "tests/https_test_server.h"
#include "util/errors.h"

namespace wendlemark {

FixtureUpdates::FixtureUpdates(std::function<void()> checked) : checked_(std::move(checked)) {}

FixtureUpdates::~FixtureUpdates() = default;

void FixtureUpdates::serveManifest(const QString& version) {
    servedVersion_ = version;
    serving_ = true;
    if (manifestServer_)
        return;
    // The handler reads servedVersion_ at each request, so a later serveManifest call changes the
    // answer without a restart.
    manifestServer_ = std::make_unique<testkit::TestHttpsServer>(
        [this](const QByteArray&) -> testkit::TestHttpReply {
            if (servedVersion_.isEmpty())
                return testkit::TestHttpReply{.status = 500, .body = "unavailable"};
            const QByteArray served = servedVersion_.toUtf8();
            return testkit::TestHttpReply{
                .status = 200,
                .headers = {{"Content-Type", "application/json"}},
                .body =
                    R"({"version":")" + served + R"(","notesUrl":"https://example.com/releases/)" +
                    served +
                    R"(","platforms":{"linux":{"url":"https://downloads.example.com/wendlemark-)" +
                    served + R"(.AppImage","sha256":")" + QByteArray(64, 'a') + R"("}}})"};
        });
}

// Counts over the life of the present server: reset leaves the figure standing, and after
// stopServing it is 0.
int FixtureUpdates::manifestRequests() const {
    return manifestServer_ ? static_cast<int>(manifestServer_->requests().size()) : 0;
}

void FixtureUpdates::reset() {
    updateChecks_ = 0;
    // The count is already 0 here, so a listener that reads updateChecks() sees the cleared
    // figure.
    checked_();
    version_ = QStringLiteral("2.0.1");
    release_.clear();
    fails_ = false;
    serving_ = false;
    packageFails_ = false;
}

void FixtureUpdates::stopServing() {
    serving_ = false;
    manifestServer_.reset();
}

QFuture<PackageInfo> FixtureUpdates::packageInfo() const {
    if (packageFails_)
        return failedFuture<PackageInfo>(
            std::make_exception_ptr(StateError("The package information cannot be read")));
    return QtFuture::makeReadyFuture(PackageInfo{version_.toStdString(), "15"});
}

std::unique_ptr<UpdateService> FixtureUpdates::makeService(
    std::shared_ptr<SecretsBackend> keychain) {
    UpdateServiceOptions update;
    update.platformKey = "linux";
    // The URL passed in is ignored, as fetchManifest picks the source itself. The lambda holds
    // `this`, so this object must outlive any fetch the service makes.
    update.fetch = [this](const QUrl&) { return fetchManifest(); };
    return std::make_unique<UpdateService>(
        QUrl(QStringLiteral("https://updates.example.com/manifest.json")),
        UpdateService::lastCheckReader(keychain), UpdateService::lastCheckWriter(keychain),
        std::move(update));
}

QFuture<std::string> FixtureUpdates::runningVersion() const {
    // Thrown by the call itself, not delivered through the future as in packageInfo.
    if (version_.isEmpty())
        throw StateError("The package information has no version");
    return QtFuture::makeReadyFuture(version_.toStdString());
}

QFuture<std::optional<ReleaseInfo>> FixtureUpdates::automaticCheck() {
    // Counted before the outcome is chosen, so a failing check counts as well.
    ++updateChecks_;
    checked_();
    if (fails_)
        throw StateError("The update service failed");
    if (release_.isEmpty())
        return QtFuture::makeReadyFuture(std::optional<ReleaseInfo>());
    ReleaseInfo info{SemanticVersion::parse(release_.toStdString()),
                     QUrl(QStringLiteral("https://downloads.example.com/wendlemark-") + release_ +
                          QStringLiteral(".AppImage")),
                     QUrl(QStringLiteral("https://example.com/releases/") + release_)};
    return QtFuture::makeReadyFuture(std::optional<ReleaseInfo>(std::move(info)));
}

// The user's check reads the same answers as the automatic one, or the
// served manifest.
QFuture<std::string> FixtureUpdates::fetchManifest() const {
    // Both are tested because reset clears serving_ while the server stays.
    if (serving_ && manifestServer_) {
        ManifestFetchSettings settings;
        settings.trustedCertificates = manifestServer_->trustedCertificates();
        return UpdateService::fetchManifest(manifestServer_->url(QStringLiteral("/manifest.json")),
                                            settings);
    }
    if (fails_)
        return failedFuture<std::string>(
            std::make_exception_ptr(SocketError("Connection refused")));
    // Without a release the manifest names the running version: version_ 2.0.1 and an empty
    // release_ give 2.0.1, so nothing newer is offered; release_ 2.1.0 gives 2.1.0.
    const std::string version = (release_.isEmpty() ? version_ : release_).toStdString();
    const std::string checksum(64, 'a');
    return QtFuture::makeReadyFuture(
        R"({"version":")" + version + R"(","notesUrl":"https://example.com/releases/)" + version +
        R"(","platforms":{"linux":{"url":"https://downloads.example.com/wendlemark-)" + version +
        R"(.AppImage","sha256":")" + checksum + R"("}}})");
}

}  // namespace wendlemark
