/*
 * Shows Qt's file dialogs without blocking and hands the answer back as a future. Each of the
 * three public methods sets up a new dialog for its purpose and passes it to present(), which ties
 * it to the parent window, opens it and returns at once. The future is filled when the dialog
 * finishes, so the event loop must keep running, and waiting for it on the same thread would hang.
 * An empty answer means that nothing was chosen.
 */
#include "file_dialogs_linux.h"

#include <QFile>
#include <QFileDialog>
#include <QPromise>
#include <QStringList>
#include <QWindow>
#include <memory>

namespace wendlemark {

namespace {

using Answer = std::optional<std::string>;

// A label "Images" with the extensions png and jpg gives "Images (*.png *.jpg)", the form Qt
// parses.
QString nameFilterFor(const FileTypeGroup& types) {
    QStringList patterns;
    for (const std::string& extension : types.extensions)
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    return QString::fromStdString(types.label) + QStringLiteral(" (") +
           patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QFuture<Answer> present(QFileDialog* dialog, QWindow* transientParent) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // A QPromise can't be copied, so the handler shares it; it lives on there after this function
    // has returned.
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
        // Stays empty when the dialog is cancelled, yet is still delivered, so the future always
        // gets a result once the dialog finishes.
        Answer path;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            // The file system's own bytes, which need not be UTF-8.
            path = QFile::encodeName(chosen.first()).toStdString();
        promise->addResult(std::move(path));
        promise->finish();
    });
    if (transientParent) {
        dialog->winId();  // creates the window handle to attach to the parent
        if (QWindow* handle = dialog->windowHandle())
            handle->setTransientParent(transientParent);
    }
    dialog->open();
    return promise->future();
}

}  // namespace

FileDialogsLinux::FileDialogsLinux(QWindow* transientParent) : transientParent_(transientParent) {}

QFuture<Answer> FileDialogsLinux::openFile(const FileTypeGroup& types) {
    auto* dialog = new QFileDialog();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilterFor(types));
    return present(dialog, transientParent_);
}

QFuture<Answer> FileDialogsLinux::saveFile(const FileTypeGroup& types,
                                           const std::string& suggestedName) {
    auto* dialog = new QFileDialog();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilterFor(types));
    if (!types.extensions.empty())
        dialog->setDefaultSuffix(QString::fromStdString(types.extensions.front()));
    dialog->selectFile(QString::fromStdString(suggestedName));
    return present(dialog, transientParent_);
}

QFuture<Answer> FileDialogsLinux::chooseFolder(const std::string& startFolder) {
    auto* dialog = new QFileDialog();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Without it, Qt's own dialog opens in the process's working folder.
    if (!startFolder.empty())
        dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(startFolder)));
    return present(dialog, transientParent_);
}

}  // namespace wendlemark
