// The kit's layout metrics and table geometry as QML reads them.
//
// `Metrics` is attached to any item: `Metrics.compact` follows the width of
// the item's window (not the width its layout offers), `Metrics.bottomInset`
// the bottom padding to keep clear. The platform's safe areas and its
// reduced-motion wish are process-wide. Qt reports none of them: the safe
// areas stay 0 on the desktop, the host reports the wish for no animations
// through setPlatformReducedMotion (until it does, no answer counts as no),
// and tests set any of them through any attached Metrics.
//
// `TableLayout` holds one table's column widths for its header and every
// line, recomputed when the columns or the width change, not per line.
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <vector>

class QQuickItem;
class QQuickWindow;
// The declared types' meta-objects need the types their methods name.
Q_MOC_INCLUDE(<QQuickItem>)
Q_MOC_INCLUDE(<QQuickWindow>)

namespace wendlemark {

class MetricsAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(double bottomInset READ bottomInset NOTIFY bottomInsetChanged)
    Q_PROPERTY(double safeTop READ safeTop WRITE setSafeTop NOTIFY safeTopChanged)
    Q_PROPERTY(double safeBottom READ safeBottom WRITE setSafeBottom NOTIFY bottomInsetChanged)
    Q_PROPERTY(
        bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)

public:
    explicit MetricsAttached(QObject* owner);

    bool compact() const noexcept { return compact_; }
    double bottomInset() const;
    double safeTop() const;
    void setSafeTop(double value);
    double safeBottom() const;
    void setSafeBottom(double value);
    bool reducedMotion() const;
    void setReducedMotion(bool value);

    // The empty band above a compact page's header (sheet_frame.h); a
    // `design` under 8 counts as 8, with a warning.
    Q_INVOKABLE double compactTopInset(double design = 76) const;

signals:
    void compactChanged();
    void bottomInsetChanged();
    void safeTopChanged();
    void reducedMotionChanged();

private:
    void attachWindow(QQuickWindow* window);
    void updateCompact();

    QPointer<QQuickWindow> window_;
    bool compact_ = false;
};

// The desktop's wish for no animations, as the host reads it: every
// attached Metrics' `reducedMotion` follows.
void setPlatformReducedMotion(bool reduced);

class Metrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Metrics is attached to items")
    QML_ATTACHED(wendlemark::MetricsAttached)

public:
    static MetricsAttached* qmlAttachedProperties(QObject* owner);
};

class TableLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each column a map: label, width (absent or null: flexible), flex,
    // alignEnd, fixed, least (the room its content needs at the least, on
    // top of what the header and lines offer).
    Q_PROPERTY(QVariantList columns READ columns WRITE setColumns NOTIFY columnsChanged)
    // The width inside the lines' side padding.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QVariantList widths READ widths NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList offsets READ offsets NOTIFY layoutChanged)

public:
    using QObject::QObject;

    QVariantList columns() const { return columns_; }
    void setColumns(const QVariantList& columns);
    double width() const noexcept { return width_; }
    void setWidth(double width);
    QVariantList widths() const { return widths_; }
    QVariantList offsets() const { return offsets_; }
    // The room a title or a cell of column `index` needs to show whole:
    // the column keeps the widest offered since its columns were set.
    Q_INVOKABLE void offer(int index, double need);

signals:
    void columnsChanged();
    void widthChanged();
    void layoutChanged();

private:
    void relayout();

    QVariantList columns_;
    double width_ = 0;
    QVariantList widths_;
    QVariantList offsets_;
    std::vector<double> offered_;
};

// The singleton KitLayout: wrapLines for QML, as a list of {line, x} with
// the box's `width` and line count on the side; fractional font sizes.
class KitLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The point size that draws at `pixels` logical pixels: fonts take
    // whole pixel sizes only, the design's sizes include halves (12.5).
    Q_INVOKABLE double points(double pixels) const;

    // {items: [{line, x}], width, lines}
    Q_INVOKABLE QVariantMap wrapLines(const QVariantList& widths, double maxWidth,
                                      double gap) const;

    // A native sheet's frame (sheet_frame.h) as {x, y, width, height,
    // maxHeight, lift}.
    // The least width at which `text` in `font`, wrapped at word bounds as
    // a Text with Text.WordWrap wraps it, takes at most `lines` lines; a
    // word is never broken. For one line, its whole width.
    Q_INVOKABLE double widthForLines(const QString& text, const QFont& font, int lines) const;

    Q_INVOKABLE QVariantMap sheetFrame(bool compact, double width, double height,
                                       double scrimHeight, double keyboard) const;

    // The content item of the application's window, for what opens without
    // a caller's item: the focused Qt Quick window, else the first visible
    // one; null when there is none.
    Q_INVOKABLE QQuickItem* primaryWindowItem() const;
};

}  // namespace wendlemark
