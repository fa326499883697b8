// The truncation check: what a window shows that is meant to show whole and
// does not. The kit's `Fit` (ui/kit/fit.h) says what that is.
//
// A text (every Text shown, and every item made from one: labels, button
// labels, headers, status cells, eyebrows, placeholders) is cut when
//  - it reports `truncated` (it elides, or stops at its maximumLineCount);
//  - its laid-out text is wider or taller than the box it is given, as a
//    button's label is when the button is narrower than the label: Qt
//    draws it past the box, into the neighbour or under a clip, and reports
//    nothing;
//  - a clipping ancestor, the nearest control around it (a button's
//    background is its edge) or the window cuts off part of it across.
//    Down a list that scrolls, what lies beyond the view is not cut: the
//    user scrolls to it, and it is measured as it will show then.
// A text whose `Fit.elides` names a kind may be cut by design: listed,
// and cut only when it is not cut as designed, with an ellipsis (and so
// whole in its tool tip): clipped by its box, a clip or the window, or
// stopped at its lines without one. An item with `Fit.whole` (the bar of a run's bytes)
// is cut when it is given no width or a clip or the window cuts it across.
// Items not shown (invisible, fully transparent, or wholly outside a clip
// that does not scroll, such as a page pushed off the window's side) are
// not measured. A text less than half a line taller than its box is not
// cut: a face of another script with a taller line, drawn past a tight
// box.
//
// The singleton FitCheck of Wendlemark.Harness runs it over the states of
// the screenshot families (shot_stage.h). Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QQuickItem;
class QQmlEngine;
class QJSEngine;
Q_MOC_INCLUDE(<QQuickItem>)

namespace wendlemark {

class UiFixture;

struct FitFindings {
    // One line per cut item: what it is, its text and how it is cut.
    QStringList cuts;
    int texts = 0;
    int bars = 0;
    // "<kind>: <where>" of each text that may be cut by design, once each.
    QStringList byDesign;
};

// Everything shown at or below `root`.
FitFindings findCuts(QQuickItem& root);

class FitCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FitCheck(UiFixture* fixture, QObject* parent = nullptr);
    static FitCheck* create(QQmlEngine* engine, QJSEngine* js);

    // The Shots.qml files of the families, as URLs.
    Q_INVOKABLE QStringList families() const;
    // The screenshots' two layouts and the smallest window the application
    // allows: {name, width, height, compact}.
    Q_INVOKABLE QVariantList layouts() const;
    // Whether the family shows `state` at the compact width.
    Q_INVOKABLE bool hasCompact(QObject* family, const QString& state) const;
    // findCuts over `root` as it stands: {cuts, texts, bars, byDesign}.
    Q_INVOKABLE QVariantMap findings(QQuickItem* root) const;
    // Shows the family's `state` in `language` at width × height, settled,
    // and measures it: {cuts, texts, bars, byDesign, error ("" when it
    // could be shown), settled (false: it still drew at the limit)}.
    Q_INVOKABLE QVariantMap measure(QObject* family, const QString& state, const QString& language,
                                    int width, int height);

private:
    UiFixture* fixture_;
};

}  // namespace wendlemark
