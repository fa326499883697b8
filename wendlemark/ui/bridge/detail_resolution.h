// The singleton DetailResolution of the module Wendlemark.State: makes the
// conflict resolution of one detail page over the application's state.
//
//   readonly property QtObject resolution:
//       DetailResolution.create(pairing.id, pairing.localPath, page)
//
// The controller (ConflictResolutionController) belongs to `owner` and goes
// with it. Main thread only; the state must outlive every engine that uses
// the singleton.
#pragma once

#include <QObject>
#include <QString>

namespace wendlemark {

class AppState;

class DetailResolution : public QObject {
    Q_OBJECT

public:
    explicit DetailResolution(AppState& state, QObject* parent = nullptr);

    // Registers the singleton over `state` for engines created from now on
    // (the newest registration wins).
    static void registerQmlSingleton(AppState& state);

    // `localPath`: the pairing's folder as the page was opened with it. Null
    // without an owner.
    Q_INVOKABLE QObject* create(const QString& pairingId, const QString& localPath, QObject* owner);

private:
    AppState& state_;
};

}  // namespace wendlemark
