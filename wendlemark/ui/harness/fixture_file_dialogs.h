// The fixture's file dialogs, as the state asks for them: the test queues
// their answers. The choose-folder dialog answers what was queued last
// (cancelled when nothing was). The open and save dialogs of setup files
// take the queued answers in turn: a path, a cancellation, or a hold, which
// leaves the dialog open until the test answers it; with nothing queued they
// fail as unavailable, as without a host.
//
// Main thread only.
#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/platform/file_dialogs.h"

namespace wendlemark {

class FixtureFileDialogs final : public FileDialogs {
public:
    using Answer = std::optional<std::string>;

    // `changed`: told when what the setup file dialogs show changes (asked,
    // held, answered).
    explicit FixtureFileDialogs(std::function<void()> changed);

    QFuture<Answer> openFile(const FileTypeGroup& types) override;
    QFuture<Answer> saveFile(const FileTypeGroup& types, const std::string& suggestedName) override;
    QFuture<Answer> chooseFolder(const std::string& startFolder) override;

    // --- The choose-folder dialog ------------------------------------------
    // The answer of the next one: a path, or "" for a cancelled dialog (the
    // default).
    void answerNextFolder(const QString& path);
    int foldersAsked() const { return foldersAsked_; }
    // The folder the last one was asked to start in.
    QString lastFolderStart() const;

    // --- The open and save dialogs of setup files ---------------------------
    // The answer of the next dialog: a path, or "" for a cancelled dialog.
    void answerNextFile(const QString& path);
    // The next dialog stays open (its future pending) until answerHeldFile.
    void holdNextFile();
    // Answers the oldest dialog held open: a path, or "" (cancelled). False
    // when none is held.
    bool answerHeldFile(const QString& path);
    int filesAsked() const { return filesAsked_; }
    // Dialogs held open, waiting for answerHeldFile.
    int filesHeld() const { return static_cast<int>(held_.size()); }
    // The last dialog asked: {kind: "open" or "save", label (the type
    // group's), extensions, suggestedName ("" for open)}; empty before any.
    QVariantMap lastFileDialog() const { return lastFile_; }

    // Nothing queued or asked; the dialogs held open are cancelled.
    void reset();

private:
    // A queued answer of the setup file dialogs; held: stays open.
    struct FileAnswer {
        bool held = false;
        Answer path;
    };

    QFuture<Answer> askFile(const QString& kind, const FileTypeGroup& types,
                            const std::string& suggestedName);
    bool answerHeld(Answer path);

    std::function<void()> changed_;
    Answer nextFolder_;
    int foldersAsked_ = 0;
    std::string lastStart_;
    std::deque<FileAnswer> fileQueue_;
    std::deque<std::shared_ptr<QPromise<Answer>>> held_;
    int filesAsked_ = 0;
    QVariantMap lastFile_;
};

}  // namespace wendlemark
