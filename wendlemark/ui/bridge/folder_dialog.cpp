/*
 * Lets QML ask for a folder through the state's file dialogs and get the answer in a callback. The
 * object is made in C++, so registerType must have run before the engine calls create, or create
 * answers null.
 */
#include "ui/bridge/folder_dialog.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "ui/bridge/js_callback.h"

namespace wendlemark {

FolderDialog::FolderDialog(AppState& state, QObject* parent) : QObject(parent), state_(state) {}

void FolderDialog::choose(const QJSValue& callback) {
    answerAsync(
        this, callback, "The folder dialog was cancelled",
        [this] {
            return state_.fileDialogs().chooseFolder(
                QFile::encodeName(QDir::homePath()).toStdString());
        },
        [](const std::optional<std::string>& path) {
            // No path becomes an invalid QVariant, which QML can tell from an empty string.
            return path ? QVariant(QString::fromStdString(*path)) : QVariant();
        });
}

namespace {
QPointer<FolderDialog>& registeredDialog() {
    // A QPointer turns null when the dialog is destroyed, so create cannot hand out a dangling
    // pointer.
    static QPointer<FolderDialog> dialog;
    return dialog;
}
}  // namespace

void FolderDialog::registerType() {
    registeredDialog() = this;
}

FolderDialog* FolderDialog::create(QQmlEngine*, QJSEngine*) {
    FolderDialog* dialog = registeredDialog();
    // Owned by whoever made it; the engine must never delete it.
    if (dialog != nullptr)
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    return dialog;
}

}  // namespace wendlemark
