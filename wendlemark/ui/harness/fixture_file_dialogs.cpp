/*
 * Answers the state's requests for file dialogs from what a test queued. Open and save requests
 * meet in askFile, which takes one entry of fileQueue_ per request and returns a finished, failed
 * or pending future. The promise of a pending one waits in held_ until answerHeld completes it,
 * oldest first. Folder requests have a slot of their own, answer at once and don't call changed_.
 */
#include "ui/harness/fixture_file_dialogs.h"

#include <QFile>
#include <QStringList>
#include <exception>
#include <utility>

#include "data/failed_future.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

std::optional<std::string> pathOrCancelled(const QString& path) {
    return path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString());
}

}  // namespace

FixtureFileDialogs::FixtureFileDialogs(std::function<void()> changed)
    : changed_(std::move(changed)) {}

QFuture<FixtureFileDialogs::Answer> FixtureFileDialogs::openFile(const FileTypeGroup& types) {
    return askFile(QStringLiteral("open"), types, {});
}

QFuture<FixtureFileDialogs::Answer> FixtureFileDialogs::saveFile(const FileTypeGroup& types,
                                                                 const std::string& suggestedName) {
    return askFile(QStringLiteral("save"), types, suggestedName);
}

QFuture<FixtureFileDialogs::Answer> FixtureFileDialogs::chooseFolder(
    const std::string& startFolder) {
    ++foldersAsked_;
    lastStart_ = startFolder;
    // The exchange empties the slot, so an answer serves one dialog and the next one counts as
    // cancelled unless it is given its own.
    Answer answer = std::exchange(nextFolder_, std::nullopt);
    return QtFuture::makeReadyFuture(std::move(answer));
}

void FixtureFileDialogs::answerNextFolder(const QString& path) {
    nextFolder_ = pathOrCancelled(path);
}

QString FixtureFileDialogs::lastFolderStart() const {
    return QFile::decodeName(QByteArray::fromStdString(lastStart_));
}

void FixtureFileDialogs::answerNextFile(const QString& path) {
    fileQueue_.push_back({false, pathOrCancelled(path)});
}

void FixtureFileDialogs::holdNextFile() {
    fileQueue_.push_back({true, std::nullopt});
}

bool FixtureFileDialogs::answerHeldFile(const QString& path) {
    return answerHeld(pathOrCancelled(path));
}

void FixtureFileDialogs::reset() {
    nextFolder_.reset();
    foldersAsked_ = 0;
    // The queue goes before the held dialogs are cancelled: code that runs on a cancellation may
    // ask for another dialog, which then fails at once instead of taking a stale answer or being
    // held again. The count is zeroed after the loop so that such a request is not left in it.
    fileQueue_.clear();
    while (answerHeld(std::nullopt)) {
    }
    filesAsked_ = 0;
    lastFile_.clear();
    changed_();
}

bool FixtureFileDialogs::answerHeld(Answer path) {
    if (held_.empty())
        return false;
    std::shared_ptr<QPromise<Answer>> promise = held_.front();
    // Taken off the deque before anything is told: filesHeld() is already lower when changed_
    // runs, and a nested call reaches the next dialog, not this one. The local pointer keeps the
    // promise alive until it is finished.
    held_.pop_front();
    changed_();
    promise->addResult(std::move(path));
    promise->finish();
    return true;
}

QFuture<FixtureFileDialogs::Answer> FixtureFileDialogs::askFile(const QString& kind,
                                                                const FileTypeGroup& types,
                                                                const std::string& suggestedName) {
    ++filesAsked_;
    QStringList extensions;
    for (const std::string& extension : types.extensions)
        extensions.append(QString::fromStdString(extension));
    lastFile_ = {{QStringLiteral("kind"), kind},
                 {QStringLiteral("label"), QString::fromStdString(types.label)},
                 {QStringLiteral("extensions"), extensions},
                 {QStringLiteral("suggestedName"), QString::fromStdString(suggestedName)}};
    QFuture<Answer> future;
    if (fileQueue_.empty()) {
        // The refusal travels in the future and is not thrown here, so the request is still
        // counted and changed_ still runs.
        future = failedFuture<Answer>(
            std::make_exception_ptr(UnsupportedError("File dialogs are not available here")));
    } else {
        FileAnswer answer = std::move(fileQueue_.front());
        fileQueue_.pop_front();
        if (answer.held) {
            auto promise = std::make_shared<QPromise<Answer>>();
            // Started but without a result, the future stays pending. held_ must keep the promise,
            // since destroying it unfinished would cancel the future.
            promise->start();
            future = promise->future();
            held_.push_back(std::move(promise));
        } else {
            future = QtFuture::makeReadyFuture(std::move(answer.path));
        }
    }
    changed_();
    return future;
}

}  // namespace wendlemark
