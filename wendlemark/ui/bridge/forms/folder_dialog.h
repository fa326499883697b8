// The choose-folder dialog of the host, for the pairing form: the QML
// singleton FolderDialog of the module Wendlemark.State.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>

namespace wendlemark {

class AppState;

class FolderDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The dialog of the state module installed last (installQmlSingletons).
    static FolderDialog* create(QQmlEngine* engine, QJSEngine* js);

    explicit FolderDialog(AppState& state, QObject* parent = nullptr);

    // Shows the dialog, starting in the user's home folder, and calls back
    // once with {ok, value: the chosen path, or undefined when cancelled,
    // error}.
    Q_INVOKABLE void choose(const QJSValue& callback);

private:
    AppState& state_;
};

}  // namespace wendlemark
