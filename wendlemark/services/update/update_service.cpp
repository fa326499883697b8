/*
 * Finds out whether a release newer than the running one exists, by downloading a manifest over
 * https, checking its members and comparing versions. A forced check goes straight to the download
 * and reports failure as an exception. An automatic check first reads the stored last-check time,
 * stops if it is not due, stores the new time and only then downloads; its failures are logged and
 * answered with an empty result. Automatic callers that arrive while a check is pending share its
 * answer. The default download is done by an object that lives until its outcome is known and then
 * deletes itself.
 */
#include "services/update/update_service.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "data/failed_future.h"
#include "data/setup_document.h"
#include "services/when_finished.h"
#include "util/utf8.h"

#ifndef WENDLEMARK_UPDATE_MANIFEST_URL
#error "WENDLEMARK_UPDATE_MANIFEST_URL must be set by the build"
#endif

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcUpdate, "wendlemark.update", QtInfoMsg)

namespace msg = update_messages;
using Clock = std::chrono::system_clock;

constexpr auto kCheckInterval = std::chrono::hours(24);

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An address the check may talk to or hand on: https, a host, no user
// information.
bool isSecureAddress(const QUrl& url) {
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

// What a step of the check that ended without a result fails with.
StateError cancelledStep() {
    return StateError("The operation was cancelled");
}

Clock::time_point systemNow() {
    return Clock::now();
}

// Whether an automatic check is due now, given the stored last-check text.
bool isDue(const std::optional<std::string>& stored, Clock::time_point now) {
    if (!stored)
        return true;
    SetupTime last;
    try {
        last = parseSetupTime(*stored);
    } catch (const FormatError&) {
        return true;  // unreadable: as if there had been none
    }
    // Cut to microseconds, as fetchForAutomaticCheck does before storing, so both sides have the
    // same precision.
    const auto current = std::chrono::floor<std::chrono::microseconds>(now);
    // A stored time in the future means the clock was set back (or the item
    // was written wrongly): checking now is the only way out of it.
    if (last > current)
        return true;
    // Exactly 24 hours is enough: after a check at 08:00 the next is due at 08:00 the following
    // day, not at 07:59.
    return current - last >= kCheckInterval;
}

// One manifest fetch: a network access manager of its own, one request at a
// time (redirects followed by hand), one timer for whichever limit applies
// now. Deletes itself, and the manager with every connection it holds, as
// soon as the outcome is known. Every handler catches what it raises, so
// nothing escapes into the event loop.
class ManifestFetch final : public QObject {
public:
    explicit ManifestFetch(ManifestFetchSettings settings)
        : settings_(std::move(settings)),
          manager_(new QNetworkAccessManager(this)),
          timer_(new QTimer(this)) {
        // One shot, and each start() replaces what was left of the previous limit, so only the
        // limit set last can fire.
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { guarded([this] { onTimeout(); }); });
        promise_.start();
    }

    // Must be called on an object made with new, since end() schedules its deletion. An error
    // raised while requesting reaches the caller through the returned future, not as an exception.
    QFuture<std::string> start(const QUrl& url) {
        QFuture<std::string> future = promise_.future();
        guarded([this, &url] { request(url); });
        return future;
    }

private:
    // Selects the limit the timer enforces and the error a timeout gives. A fetch is opening until
    // the request is sent, awaitingResponse until a 200 response is accepted, then receiving; a
    // redirect takes it back to opening.
    enum class Phase { opening, awaitingResponse, receiving };

    // Runs one handler and turns whatever it throws into the fetch's outcome, which is why the
    // handlers below simply throw. Deletion is deferred, so the object outlives its outcome for a
    // moment; the done_ test keeps handlers from acting in that time.
    template <typename Fn>
    void guarded(Fn fn) {
        if (done_)
            return;
        try {
            fn();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Serves the first address and every redirect target alike. Phase and body start afresh each
    // time, while redirects_ keeps counting across requests.
    void request(const QUrl& url) {
        url_ = url;
        QNetworkRequest request(url);
        // Redirects are judged here (https only, a bounded number).
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // HTTP/1.1 keeps the phases (request sent, headers, body) observable.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Wendlemark"));
        // These certificates replace the default authorities for the request; they are not added
        // to them.
        if (settings_.trustedCertificates) {
            QSslConfiguration tls = request.sslConfiguration();
            tls.setCaCertificates(*settings_.trustedCertificates);
            request.setSslConfiguration(tls);
        }
        body_.clear();
        phase_ = Phase::opening;
        // Started before the request, so the limit covers looking up the host, connecting and the
        // TLS handshake.
        timer_->start(settings_.openTimeout);
        reply_ = manager_->get(request);
        QNetworkReply* reply = reply_;
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            guarded([this] {
                // Qt may emit requestSent more than once. Only a fetch still opening moves on, so
                // a late signal cannot pull it back from receiving.
                if (phase_ == Phase::opening)
                    enter(Phase::awaitingResponse, settings_.responseTimeout);
            });
        });
        connect(reply, &QNetworkReply::metaDataChanged, this,
                [this] { guarded([this] { onHeaders(); }); });
        connect(reply, &QNetworkReply::readyRead, this,
                [this] { guarded([this] { onReadyRead(); }); });
        connect(reply, &QNetworkReply::finished, this,
                [this] { guarded([this] { onFinished(); }); });
    }

    void enter(Phase phase, std::chrono::milliseconds limit) {
        phase_ = phase;
        timer_->start(limit);
    }

    // Judges a response: follows a redirect, throws for a bad status or an announced length over
    // the limit, or starts the receiving phase. It runs from metaDataChanged and, if that has not
    // settled the matter, from onReadyRead and onFinished; once receiving, further calls do
    // nothing.
    void onHeaders() {
        if (phase_ == Phase::receiving)
            return;
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant location = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect && location.isValid()) {
            // Resolving against the current address lets a relative target such as "/b" keep the
            // scheme and host of the request that was redirected.
            follow(url_.resolved(location.toUrl()));
            return;
        }
        // A redirect status without a target also ends up here and fails like any other status but
        // 200.
        if (status != 200)
            throw Exception(std::string(msg::kUnexpectedResponse));
        // The header may be absent, and it only makes an oversized body fail early; take() applies
        // the limit to the bytes that arrive.
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > settings_.maxBodyBytes)
            throw Exception(std::string(msg::kTooLarge));
        enter(Phase::receiving, settings_.bodyStallTimeout);
    }

    void follow(const QUrl& target) {
        if (!isSecureAddress(target))
            throw Exception(std::string(msg::kRedirectNotHttps));
        // With a limit of 5, the fifth redirect is still followed and the sixth throws.
        if (++redirects_ > settings_.maxRedirects)
            throw Exception(std::string(msg::kTooManyRedirects));
        qCDebug(lcUpdate) << "update manifest redirected to" << target.toString();
        dropReply();
        request(target);
    }

    void onReadyRead() {
        if (phase_ != Phase::receiving)
            onHeaders();
        // After a redirect the phase is opening again and reply_ is already the new request, so
        // there is no body to take here.
        if (done_ || phase_ != Phase::receiving)
            return;
        take();
        // Every chunk restarts the limit, so it bounds the silence between chunks and not the
        // length of the whole download.
        timer_->start(settings_.bodyStallTimeout);
    }

    void onFinished() {
        // Kept for comparison, because a redirect followed inside onHeaders() replaces reply_.
        QNetworkReply* reply = reply_;
        // Headers that arrived without their own signal are judged here.
        if (phase_ != Phase::receiving &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // Comes before the look at error(), since Qt reports a status such as 404 as a reply
            // error too. This way it fails as an unexpected response and not as a connection
            // failure.
            onHeaders();
            if (done_ || reply_ != reply)
                return;  // judged, or redirected
        }
        // What is left is a failure of the connection, TLS or the transfer.
        if (reply->error() != QNetworkReply::NoError)
            throw SocketError(reply->errorString().toStdString());
        if (phase_ != Phase::receiving)
            throw Exception(std::string(msg::kUnexpectedResponse));
        // Picks up bytes that arrived after the last readyRead was handled.
        take();
        // Checked on the whole body, since a multi-byte character may be split between two chunks.
        if (!utf8::isValid(body_))
            throw FormatError(std::string(msg::kNotUtf8));
        succeed();
    }

    void take() {
        const QByteArray chunk = reply_->readAll();
        // Tested before appending, so body_ stays within the limit: with 10 bytes allowed and 8
        // held, a chunk of 2 fits and one of 3 throws.
        if (static_cast<std::int64_t>(body_.size()) + chunk.size() > settings_.maxBodyBytes)
            throw Exception(std::string(msg::kTooLarge));
        body_.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    }

    // Names the phase that ran out of time. The error is thrown to the guarded() call around the
    // timer's handler, which makes it the outcome.
    void onTimeout() {
        switch (phase_) {
            case Phase::opening:
                throw SocketError(std::string(msg::kOpenTimedOut));
            case Phase::awaitingResponse:
                throw SocketError(std::string(msg::kResponseTimedOut));
            case Phase::receiving:
                throw SocketError(std::string(msg::kBodyStalled));
        }
    }

    void succeed() {
        promise_.addResult(std::move(body_));
        end();
    }

    void fail(std::exception_ptr error) {
        if (done_)
            return;
        promise_.setException(error);
        end();
    }

    // The reply is cut off from its handlers at once and aborted from the
    // event loop: aborting inside one of its own signals makes Qt report the
    // reply's error twice.
    void dropReply() {
        if (reply_ == nullptr)
            return;
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        QObject::disconnect(reply, nullptr, this, nullptr);
        // The reply is the context object of the queued call, so the call is dropped if the
        // manager destroys the reply first.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }

    // Both outcomes end here. done_ is set before finish(), so anything that finishing the promise
    // sets off finds the handlers already switched off. Deletion is deferred because this usually
    // runs inside a signal of the timer or the reply, which must return first.
    void end() {
        done_ = true;
        promise_.finish();
        timer_->stop();
        dropReply();
        // The manager (a child) goes with this object, closing its connections.
        deleteLater();
    }

    const ManifestFetchSettings settings_;
    QNetworkAccessManager* manager_;
    QTimer* timer_;
    // Owned by the manager. Null before the first request and after dropReply(), until the next
    // request sets it.
    QNetworkReply* reply_ = nullptr;
    QUrl url_;
    Phase phase_ = Phase::opening;
    int redirects_ = 0;
    std::string body_;
    bool done_ = false;
    QPromise<std::string> promise_;
};

// `path` names the offending member the way a reader of the manifest would, for example
// "platforms.KEY.url".
[[noreturn]] void invalid(std::string_view path) {
    throw FormatError(std::string(msg::kInvalidPrefix) + std::string(path));
}

// A non-empty string member that parses as a secure address.
QUrl addressMember(const nlohmann::json& object, const char* key, std::string_view path) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        invalid(path);
    // Strict parsing makes a malformed address invalid, where the tolerant mode would try to
    // correct it.
    const QUrl url(qText(it->get_ref<const std::string&>()), QUrl::StrictMode);
    if (!isSecureAddress(url))
        invalid(path);
    return url;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

UpdateCheckException::UpdateCheckException()
    : Exception(std::string(msg::kCouldNotCheck), std::string(msg::kCouldNotCheck)) {}

UpdateService::UpdateService(QUrl manifestUrl, ReadLastCheck readLastCheck,
                             StoreLastCheck storeLastCheck, UpdateServiceOptions options)
    : manifestUrl_(std::move(manifestUrl)),
      fetch_(std::move(options.fetch)),
      clock_(std::move(options.clock)),
      platformKey_(std::move(options.platformKey)),
      readLastCheck_(std::move(readLastCheck)),
      storeLastCheck_(std::move(storeLastCheck)) {
    // Checked at construction, so a service with an address it may not talk to never comes into
    // being.
    if (!isSecureAddress(manifestUrl_)) {
        throw ArgumentError(std::string(msg::kMustUseHttps), "manifestUrl",
                            manifestUrl_.toString().toStdString());
    }
    if (!readLastCheck_ || !storeLastCheck_)
        throw ArgumentError("An update service needs to read and store its last-check time");
    // The fetch settings matter only here: a fetch function passed in the options is used as it
    // is, without them.
    if (!fetch_) {
        fetch_ = [settings = std::move(options.fetchSettings)](const QUrl& url) {
            return fetchManifest(url, settings);
        };
    }
    if (!clock_)
        clock_ = &systemNow;
}

UpdateService::~UpdateService() = default;

// Strict parsing turns a malformed build setting into an invalid address, which the constructor
// then refuses.
QUrl UpdateService::productionManifestUrl() {
    return QUrl(QStringLiteral(WENDLEMARK_UPDATE_MANIFEST_URL), QUrl::StrictMode);
}

// Reader and writer use the same keychain item. Each returned function holds a share of the
// backend and so keeps it alive as long as the service needs it.
UpdateService::ReadLastCheck UpdateService::lastCheckReader(
    std::shared_ptr<SecretsBackend> keychain) {
    return [keychain = std::move(keychain)] {
        return keychain->read(std::string(kLastAutomaticCheckItemKey));
    };
}

UpdateService::StoreLastCheck UpdateService::lastCheckWriter(
    std::shared_ptr<SecretsBackend> keychain) {
    return [keychain = std::move(keychain)](const std::string& isoUtcTime) {
        return keychain->write(std::string(kLastAutomaticCheckItemKey), isoUtcTime);
    };
}

std::unique_ptr<UpdateService> UpdateService::production(std::shared_ptr<SecretsBackend> keychain) {
    // The two functions dereference the keychain only when a check runs, so a null one is refused
    // here.
    if (!keychain)
        throw ArgumentError("The update service needs the keychain");
    return std::make_unique<UpdateService>(productionManifestUrl(), lastCheckReader(keychain),
                                           lastCheckWriter(keychain));
}

QFuture<std::optional<ReleaseInfo>> UpdateService::check(const std::string& runningVersion,
                                                         bool force) {
    // A forced check neither reads nor stores the last-check time, and it may run beside an
    // automatic one.
    if (force)
        return fetchAndParse(runningVersion, true);
    auto waiter = std::make_shared<QPromise<Result>>();
    waiter->start();
    QFuture<Result> future = waiter->future();
    // Queued before the check starts, so the waiter is in the list whenever the answer comes. A
    // caller who joins a pending check gets the answer worked out for the runningVersion of the
    // one who started it.
    automaticWaiters_.push_back(std::move(waiter));
    if (!automaticPending_)
        startAutomaticCheck(runningVersion);
    return future;
}

// Call only while no automatic check is pending. Every path from here has to reach
// finishAutomaticCheck(), which alone clears automaticPending_; a path that missed it would leave
// this and all later automatic callers waiting.
void UpdateService::startAutomaticCheck(const std::string& runningVersion) {
    automaticPending_ = true;
    QFuture<std::optional<std::string>> stored;
    try {
        stored = readLastCheck_();
    } catch (...) {
        qCWarning(lcUpdate).noquote()
            << "automatic update check skipped: reading the last check failed:"
            << qText(errorText(std::current_exception()));
        // Answered from the event loop, like every other outcome.
        QTimer::singleShot(0, &context_, [this] { finishAutomaticCheck(std::nullopt); });
        return;
    }
    whenFinished(stored, &context_, [this, runningVersion](QFuture<std::optional<std::string>> f) {
        bool due = false;
        try {
            due = isDue(resultOrCancelled(f, cancelledStep()), clock_());
        } catch (...) {
            qCWarning(lcUpdate).noquote()
                << "automatic update check skipped: reading the last check failed:"
                << qText(errorText(std::current_exception()));
            finishAutomaticCheck(std::nullopt);
            return;
        }
        if (!due) {
            qCDebug(lcUpdate) << "automatic update check not due yet";
            finishAutomaticCheck(std::nullopt);
            return;
        }
        fetchForAutomaticCheck(runningVersion);
    });
}

// Stores the time before downloading, so a failed download also uses up the interval and the next
// automatic attempt waits 24 hours. When the time can't be stored nothing is downloaded; otherwise
// every start of the application could fetch again.
void UpdateService::fetchForAutomaticCheck(const std::string& runningVersion) {
    QFuture<void> stored;
    try {
        const auto now = std::chrono::floor<std::chrono::microseconds>(clock_());
        stored = storeLastCheck_(formatSetupTime(now));
    } catch (...) {
        // Made into a failed future, so an error thrown at once and one that comes later end in
        // the same handler below.
        stored = failedFuture<void>(std::current_exception());
    }
    whenFinished(stored, &context_, [this, runningVersion](QFuture<void> f) {
        try {
            resultOrCancelled(f, cancelledStep());
        } catch (...) {
            qCWarning(lcUpdate).noquote()
                << "automatic update check skipped: storing its time failed:"
                << qText(errorText(std::current_exception()));
            finishAutomaticCheck(std::nullopt);
            return;
        }
        whenFinished(fetchAndParse(runningVersion, false), &context_, [this](QFuture<Result> r) {
            Result result;
            try {
                result = resultOrCancelled(r, cancelledStep());
            } catch (...) {
                // fetchAndParse answers none for every failure when not forced.
            }
            finishAutomaticCheck(result);
        });
    });
}

void UpdateService::finishAutomaticCheck(const Result& result) {
    automaticPending_ = false;
    // The flag is cleared and the list taken out before anyone is answered, so a check() made in
    // response to an answer starts a new check and doesn't alter the list being walked.
    for (const auto& waiter : std::exchange(automaticWaiters_, {})) {
        waiter->addResult(result);
        waiter->finish();
    }
}

QFuture<UpdateService::Result> UpdateService::fetchAndParse(const std::string& runningVersion,
                                                            bool forced) {
    // Shared because `settle` is copied into the continuation, while a QPromise can only be moved.
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    const auto settle = [promise, forced](std::optional<std::exception_ptr> failure,
                                          Result result) {
        if (failure) {
            // The cause goes to the log alone: a forced caller gets the general
            // UpdateCheckException, an automatic one an empty result.
            qCWarning(lcUpdate).noquote()
                << (forced ? "update check failed:" : "automatic update check failed:")
                << qText(errorText(*failure));
            if (forced)
                promise->setException(std::make_exception_ptr(UpdateCheckException()));
            else
                promise->addResult(Result());
        } else {
            promise->addResult(std::move(result));
        }
        promise->finish();
    };

    QFuture<std::string> text;
    try {
        text = fetch_(manifestUrl_);
    } catch (...) {
        text = failedFuture<std::string>(std::current_exception());
    }
    whenFinished(
        text, &context_, [settle, runningVersion, key = platformKey_](QFuture<std::string> f) {
            try {
                ReleaseInfo release = parseManifest(resultOrCancelled(f, cancelledStep()), key);
                // A running version that does not parse fails the check just as a bad manifest
                // does.
                const SemanticVersion running = SemanticVersion::parse(runningVersion);
                // Strictly newer by the full ordering: a running 1.2.0 is not offered 1.2.0 or
                // 1.2.0-beta, but it is offered 1.2.0+5, since a build ranks above the plain
                // version.
                if (release.version > running) {
                    qCInfo(lcUpdate).noquote()
                        << "update available:" << qText(release.version.text());
                    settle(std::nullopt, std::move(release));
                } else {
                    settle(std::nullopt, Result());
                }
            } catch (...) {
                settle(std::current_exception(), Result());
            }
        });
    return future;
}

// Nothing here keeps or deletes the object; it goes by itself after its outcome. Its signals,
// timer and deletion need an event loop running in the calling thread.
QFuture<std::string> UpdateService::fetchManifest(const QUrl& url,
                                                  const ManifestFetchSettings& settings) {
    auto* fetch = new ManifestFetch(settings);
    return fetch->start(url);
}

// Throws FormatError for the first member that fails, in the order version, notesUrl, platforms,
// then the platform's url and sha256. Unknown members are ignored.
ReleaseInfo UpdateService::parseManifest(std::string_view text, std::string_view platformKey) {
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        invalid("manifest");
    }
    if (!manifest.is_object())
        invalid("manifest");

    const auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_string() ||
        version->get_ref<const std::string&>().empty()) {
        invalid("version");
    }
    QUrl notesUrl = addressMember(manifest, "notesUrl", "notesUrl");

    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object())
        invalid("platforms");
    const std::string platformPath = "platforms." + std::string(platformKey);
    // Only this platform's entry is looked at, so a malformed entry for another one does no harm.
    const auto platform = platforms->find(std::string(platformKey));
    if (platform == platforms->end() || !platform->is_object())
        invalid(platformPath);
    QUrl downloadUrl = addressMember(*platform, "url", platformPath + ".url");

    const auto sha256 = platform->find("sha256");
    if (sha256 == platform->end() || !sha256->is_string() ||
        sha256->get_ref<const std::string&>().empty()) {
        invalid(platformPath + ".sha256");
    }
    const std::string& checksum = sha256->get_ref<const std::string&>();
    // A SHA-256 value has 256 bits, four to a hex digit, hence exactly 64 digits; either letter
    // case passes.
    if (checksum.size() != 64 || !std::all_of(checksum.begin(), checksum.end(), isHexDigit))
        throw FormatError(std::string(msg::kInvalidChecksum));

    // The version's grammar is checked last, and a text outside it throws the parser's own
    // message, without the prefix invalid() adds.
    return ReleaseInfo{SemanticVersion::parse(version->get_ref<const std::string&>()),
                       std::move(downloadUrl), std::move(notesUrl)};
}

}  // namespace wendlemark
