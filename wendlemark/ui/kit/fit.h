// How an item fits the room its layout gives it, as the design means it.
//
// Every text the screens show is meant to show whole: a label, a button, a
// header, a status or an eyebrow that is cut leaves the user guessing what
// it does or says. A few kinds of text may be cut by design, because they
// are as long as the user made them and their whole text is a tool tip
// away; those say so with `Fit.elides`:
//
//   Text { elide: Text.ElideMiddle; Fit.elides: Fit.Path }
//
// Items that are not text but must still show whole (the bar of a run's
// bytes) say so with `Fit.whole: true`. The truncation check of the Qt
// Quick tests reads both. Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

namespace wendlemark {

class FitAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int elides READ elides WRITE setElides NOTIFY elidesChanged)
    Q_PROPERTY(bool whole READ whole WRITE setWhole NOTIFY wholeChanged)

public:
    using QObject::QObject;

    int elides() const noexcept { return elides_; }
    void setElides(int kind);
    bool whole() const noexcept { return whole_; }
    void setWhole(bool whole);

signals:
    void elidesChanged();
    void wholeChanged();

private:
    int elides_ = 0;
    bool whole_ = false;
};

class Fit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fit is attached to items")
    QML_ATTACHED(wendlemark::FitAttached)

public:
    // The texts that may be cut by design. Anything else shows whole.
    enum Elides {
        // Shows whole.
        Never = 0,
        // A folder or file path, or a remote address.
        Path,
        // A name the user gave (a pairing, an account, a device).
        Name,
        // A pairing's route: its folder, direction and remote place.
        Route,
        // A stored error or run detail, whole in its tool tip.
        Detail,
    };
    Q_ENUM(Elides)

    // The kind's name ("path", ...; "" for Never).
    static QString nameOf(int kind);

    static FitAttached* qmlAttachedProperties(QObject* owner);
};

}  // namespace wendlemark
