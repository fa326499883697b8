// A value computed from other cells and the database, recomputed at most once
// per turn of the event loop however many of its inputs change in that turn.
#pragma once

#include <QObject>
#include <QtGlobal>

namespace wendlemark {

// Main thread only. Inputs call markDirty(); the value is recomputed in the
// next turn of the event loop, which then emits changed() once. A reader
// that asks for the value while it is dirty gets it recomputed on the spot
// (and changed() still follows in the next turn), so C++ callers never see
// a stale value. A failing recomputation is logged and keeps the previous
// value; nothing reaches the event loop.
class DerivedCell : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint64 revision READ revision NOTIFY changed)

public:
    // Rises by 1 at every successful recomputation.
    quint64 revision();
    // Recomputations so far, for tests and benchmarks.
    quint64 recomputeCount() const noexcept { return recomputations_; }

signals:
    void changed();

protected:
    // Dirty from the start: the first value is computed when first read, or
    // in the first turn.
    explicit DerivedCell(const char* name, QObject* parent = nullptr);

    void markDirty();
    // Recomputes now when dirty; value accessors call it first.
    void ensureFresh();
    // Computes the value from the inputs.
    virtual void recompute() = 0;

private:
    Q_INVOKABLE void settle();
    void recomputeNow();

    const char* name_;
    bool dirty_ = true;
    bool scheduled_ = false;
    bool unannounced_ = false;
    quint64 revision_ = 0;
    quint64 recomputations_ = 0;
};

}  // namespace wendlemark
