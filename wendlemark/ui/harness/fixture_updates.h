// What the fixture answers about versions and releases: the running version
// (as the package information and the root model read it), and the newest
// release as the automatic check (the root model's) and the user's check
// (the state's update service) see it, from answers the test sets or from
// a manifest served over HTTPS on 127.0.0.1.
//
// Main thread only.
#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/platform/package_info.h"
#include "services/update/update_service.h"

namespace wendlemark {

class SecretsBackend;

namespace testkit {
class TestHttpsServer;
}

class FixtureUpdates {
public:
    // `checked`: told after each automatic check asked for (updateChecks).
    explicit FixtureUpdates(std::function<void()> checked);
    ~FixtureUpdates();

    // The running version; empty: the version lookup fails.
    void setVersion(const QString& version) { version_ = version; }
    // What the automatic check answers: a newer release, none (empty), or a
    // failure.
    void setRelease(const QString& version) { release_ = version; }
    void setUpdateFails(bool fails) { fails_ = fails; }
    // While on, reading the package information (the running version)
    // fails. The build label, once read, stays.
    void failPackageInfo(bool fails) { packageFails_ = fails; }
    // From now on the update checks fetch their manifest over HTTPS from a
    // server on 127.0.0.1 made for the fixture (its certificate trusted),
    // naming `version` as the newest release; "" makes it answer 500.
    // reset() goes back to the answers of setVersion/setRelease.
    void serveManifest(const QString& version);
    // Manifest requests the server has answered since it started.
    int manifestRequests() const;
    // The automatic checks asked for since the last reset.
    int updateChecks() const { return updateChecks_; }

    // Version 2.0.1, no newer release, no failure, nothing served, no check
    // counted (the server, once started, stays).
    void reset();
    // Stops the manifest server, before the state that may be fetching from
    // it goes.
    void stopServing();

    // The state's package information, its update service over `keychain`
    // (the last check's time is kept there) and the root model's version
    // lookup and automatic check, all over the answers above.
    QFuture<PackageInfo> packageInfo() const;
    std::unique_ptr<UpdateService> makeService(std::shared_ptr<SecretsBackend> keychain);
    QFuture<std::string> runningVersion() const;
    QFuture<std::optional<ReleaseInfo>> automaticCheck();

private:
    QFuture<std::string> fetchManifest() const;

    std::function<void()> checked_;
    QString version_ = QStringLiteral("2.0.1");
    QString release_;
    bool fails_ = false;
    bool packageFails_ = false;
    int updateChecks_ = 0;
    std::unique_ptr<testkit::TestHttpsServer> manifestServer_;
    QString servedVersion_;
    bool serving_ = false;
};

}  // namespace wendlemark
