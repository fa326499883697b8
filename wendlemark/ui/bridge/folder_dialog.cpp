#include "ui/bridge/folder_dialog.h"

#include <QtQml/qqml.h>

#include <QDir>
#include <QFile>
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
            return path ? QVariant(QString::fromStdString(*path)) : QVariant();
        });
}

void FolderDialog::registerType() {
    qmlRegisterSingletonType<FolderDialog>(
        "Wendlemark.Screens", 1, 0, "FolderDialog", [this](QQmlEngine*, QJSEngine*) -> QObject* {
            // Owned by whoever made it; the engine must never delete it.
            QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
            return this;
        });
}

}  // namespace wendlemark
