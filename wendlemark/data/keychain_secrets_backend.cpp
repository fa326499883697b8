#include "data/keychain_secrets_backend.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QObject>
#include <QPromise>
#include <QStringDecoder>
#include <QThread>
#include <exception>
#include <memory>

#include "data/keychain_error.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// The keychain answers through the event loop of the thread that started the
// job; only the application's main thread runs one for it.
std::exception_ptr threadError() {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        return std::make_exception_ptr(
            StateError("The keychain needs a running application (no QCoreApplication)"));
    }
    if (QThread::currentThread() != app->thread()) {
        return std::make_exception_ptr(
            StateError("The keychain is reachable only from the main thread"));
    }
    return nullptr;
}

std::exception_ptr keychainErrorOf(const QKeychain::Job& job) {
    return std::make_exception_ptr(
        KeychainError(static_cast<int>(job.error()), job.errorString().toStdString()));
}

void configure(QKeychain::Job& job, const std::string& key) {
    // Never let qtkeychain keep the item in a plain settings file when no
    // keychain service answers.
    job.setInsecureFallback(false);
    job.setAutoDelete(true);
    job.setKey(QString::fromStdString(key));
}

QString serviceName() {
    return QString::fromUtf8(kKeychainServiceName.data(),
                             static_cast<qsizetype>(kKeychainServiceName.size()));
}

bool isUtf8(const std::string& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

// Runs the job and settles the promise from its finished signal, which the
// job emits once; the job deletes itself afterwards.
template <typename T, typename Settle>
QFuture<T> start(QKeychain::Job* job, Settle settle) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QObject::connect(job, &QKeychain::Job::finished, job, [promise, job, settle] {
        try {
            settle(*job, *promise);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    job->start();
    return future;
}

}  // namespace

QFuture<std::optional<std::string>> KeychainSecretsBackend::read(const std::string& key) {
    using Result = std::optional<std::string>;
    if (auto error = threadError())
        return failedFuture<Result>(error);
    auto* job = new QKeychain::ReadPasswordJob(serviceName());
    configure(*job, key);
    return start<Result>(job, [](QKeychain::Job& j, QPromise<Result>& promise) {
        auto& reader = static_cast<QKeychain::ReadPasswordJob&>(j);
        switch (reader.error()) {
            case QKeychain::NoError: {
                // The stored bytes as they are: textData() would repair
                // invalid UTF-8 silently.
                const QByteArray data = reader.binaryData();
                promise.addResult(Result(std::string(data.constData(), size_t(data.size()))));
                break;
            }
            case QKeychain::EntryNotFound:
                promise.addResult(Result());
                break;
            default:
                promise.setException(keychainErrorOf(reader));
        }
    });
}

QFuture<void> KeychainSecretsBackend::write(const std::string& key, const std::string& text) {
    if (auto error = threadError())
        return failedFuture<void>(error);
    if (!isUtf8(text)) {
        return failedFuture<void>(std::make_exception_ptr(
            ArgumentError("Keychain items hold UTF-8 text only; nothing was stored")));
    }
    auto* job = new QKeychain::WritePasswordJob(serviceName());
    configure(*job, key);
    job->setTextData(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return start<void>(job, [](QKeychain::Job& j, QPromise<void>& promise) {
        if (j.error() != QKeychain::NoError)
            promise.setException(keychainErrorOf(j));
    });
}

QFuture<void> KeychainSecretsBackend::remove(const std::string& key) {
    if (auto error = threadError())
        return failedFuture<void>(error);
    auto* job = new QKeychain::DeletePasswordJob(serviceName());
    configure(*job, key);
    return start<void>(job, [](QKeychain::Job& j, QPromise<void>& promise) {
        // Removing what is not there leaves the keychain as wanted.
        if (j.error() != QKeychain::NoError && j.error() != QKeychain::EntryNotFound) {
            promise.setException(keychainErrorOf(j));
        }
    });
}

}  // namespace wendlemark
