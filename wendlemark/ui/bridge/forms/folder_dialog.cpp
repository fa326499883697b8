/*
 * Asks the host for a folder through the state's file dialogs and answers the QML callback later
 * through answerAsync.
 */
#include "ui/bridge/forms/folder_dialog.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"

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
            // Cancelling is an answer, not an error: the empty optional becomes an invalid
            // QVariant, which QML reads as undefined.
            return path ? QVariant(QString::fromStdString(*path)) : QVariant();
        });
}

}  // namespace wendlemark
