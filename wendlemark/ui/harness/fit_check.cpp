#include "ui/harness/fit_check.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ui/harness/shot_stage.h"
#include "ui/harness/ui_fixture.h"
#include "ui/kit/fit.h"

namespace wendlemark {

namespace {

// Half-pixel positions and rounded glyph advances stay within this.
constexpr double kSlack = 1.0;
// A state has settled when no frame follows the last one for this long; a
// state that still draws after the limit is measured as it stands.
constexpr int kQuietMs = 40;
constexpr int kLimitMs = 3000;

// An edge that cuts off what lies beyond it: a clipping item, the nearest
// control (its background is what the user sees as its edge) or the window.
struct Edge {
    QRectF rect;
    bool across = true;  // cuts left and right
    bool down = true;    // cuts top and bottom
    bool hides = true;   // what lies wholly beyond it is not drawn at all
    QString name;
};

// The QML type an item was made from ("BlockButton"), or "" for a plain
// Qt Quick type.
QString qmlTypeOf(const QObject& object) {
    const QString name = QString::fromLatin1(object.metaObject()->className());
    for (const QLatin1String mark : {QLatin1String("_QMLTYPE_"), QLatin1String("_QML_")}) {
        const qsizetype at = name.indexOf(mark);
        if (at > 0)
            return name.left(at);
    }
    return {};
}

// Where an item is, for the reader of a finding: the QML types around it,
// innermost first, and the nearest control identifier.
QString whereIs(const QQuickItem& item) {
    QStringList types;
    QString key;
    for (const QQuickItem* at = &item; at != nullptr && types.size() < 3; at = at->parentItem()) {
        const QString type = qmlTypeOf(*at);
        if (!type.isEmpty() && (types.isEmpty() || types.last() != type))
            types << type;
        if (key.isEmpty() && !at->objectName().isEmpty())
            key = at->objectName();
    }
    QString where =
        types.isEmpty()
            ? QString::fromLatin1(item.metaObject()->className()).remove(QStringLiteral("QQuick"))
            : types.join(QStringLiteral(" < "));
    if (!key.isEmpty())
        where += QStringLiteral(" [") + key + QLatin1Char(']');
    return where;
}

QString px(double value) {
    return QString::number(std::ceil(value - 0.01));
}

// The part of a text's box its laid-out text covers, in its own
// coordinates: the alignment places it.
QRectF paintedRect(const QQuickItem& text) {
    const double width = text.width();
    const double height = text.height();
    const double contentWidth = text.property("contentWidth").toDouble();
    const double contentHeight = text.property("contentHeight").toDouble();
    const int h = text.property("effectiveHorizontalAlignment").toInt();
    const int v = text.property("verticalAlignment").toInt();
    const double left = (h & Qt::AlignRight)     ? width - contentWidth
                        : (h & Qt::AlignHCenter) ? (width - contentWidth) / 2
                                                 : 0;
    const double top = (v & Qt::AlignBottom)    ? height - contentHeight
                       : (v & Qt::AlignVCenter) ? (height - contentHeight) / 2
                                                : 0;
    return QRectF(left, top, contentWidth, contentHeight);
}

class Walk {
public:
    FitFindings findings;

    void item(QQuickItem& item, std::vector<Edge> edges) {
        if (!item.isVisible() || item.opacity() <= 0.0)
            return;
        const QRectF scene = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
        const bool flickable = item.inherits("QQuickFlickable");
        if (flickable) {
            // Its content moves under it: what lies beyond an edge in the
            // direction it scrolls is only scrolled away.
            const bool sideways = item.property("contentWidth").toDouble() > item.width() + kSlack;
            for (Edge& edge : edges) {
                edge.down = false;
                edge.across = edge.across && !sideways;
            }
        }
        if (item.clip())
            edges.push_back(
                {scene,
                 !flickable || !(item.property("contentWidth").toDouble() > item.width() + kSlack),
                 !flickable, true, whereIs(item)});
        if (item.inherits("QQuickText"))
            text(item, edges);
        if (auto* fit = qobject_cast<FitAttached*>(qmlAttachedPropertiesObject<Fit>(&item, false));
            fit != nullptr && fit->whole())
            bar(item, edges);
        if (item.inherits("QQuickControl")) {
            std::erase_if(edges, [](const Edge& edge) { return !edge.hides; });
            edges.push_back({scene, true, true, false, whereIs(item)});
        }
        for (QQuickItem* child : item.childItems())
            this->item(*child, edges);
    }

private:
    // Whether `rect` (in the scene) is drawn at all, and if so, which edge
    // cuts it: "" for none.
    static std::optional<QString> cutBy(const QRectF& rect, const std::vector<Edge>& edges) {
        QString cut;
        for (const Edge& edge : edges) {
            const bool beyondAcross =
                rect.right() <= edge.rect.left() || rect.left() >= edge.rect.right();
            const bool beyondDown =
                rect.bottom() <= edge.rect.top() || rect.top() >= edge.rect.bottom();
            if (edge.hides && ((edge.across && beyondAcross) || (edge.down && beyondDown)))
                return std::nullopt;
            if (!cut.isEmpty())
                continue;
            if (edge.across && (rect.left() < edge.rect.left() - kSlack ||
                                rect.right() > edge.rect.right() + kSlack))
                cut = edge.name;
            else if (edge.down && (rect.top() < edge.rect.top() - kSlack ||
                                   rect.bottom() > edge.rect.bottom() + kSlack))
                cut = edge.name;
        }
        return cut;
    }

    void text(QQuickItem& item, const std::vector<Edge>& edges) {
        const QString shown = item.property("text").toString();
        if (shown.trimmed().isEmpty())
            return;
        const QRectF painted = paintedRect(item);
        const auto cut = cutBy(item.mapRectToScene(painted), edges);
        if (!cut)
            return;
        const QString where = whereIs(item);
        // Cut by design, it still ends in an ellipsis, which its tool tip
        // reads whole (cut_text_tips.h): clipped mid-letter by its box or
        // an edge, it is cut as any other text.
        bool byDesign = false;
        if (auto* fit = qobject_cast<FitAttached*>(qmlAttachedPropertiesObject<Fit>(&item, false));
            fit != nullptr && fit->elides() != Fit::Never) {
            byDesign = true;
            QString types = where;
            if (const qsizetype key = types.indexOf(QStringLiteral(" [")); key >= 0)
                types.truncate(key);
            const QString entry = Fit::nameOf(fit->elides()) + QStringLiteral(": ") + types;
            if (!seen_.contains(entry)) {
                seen_.insert(entry);
                findings.byDesign << entry;
            }
        } else {
            ++findings.texts;
        }
        const QString quoted = QLatin1Char('"') + shown + QLatin1Char('"');
        const QString notByDesign =
            byDesign ? QStringLiteral(" (cut by design, yet without its ellipsis)") : QString();
        const double width = item.width();
        const double height = item.height();
        if (item.property("truncated").toBool()) {
            const bool ellipsis = item.property("elide").toInt() != Qt::ElideNone;
            if (byDesign && ellipsis)
                return;
            const int most = item.property("maximumLineCount").toInt();
            const int lines = item.property("lineCount").toInt();
            const bool byLines = item.property("wrapMode").toInt() != 0 && lines >= most;
            findings.cuts << where + QStringLiteral(": ") + quoted +
                                 (byLines ? QStringLiteral(" cut after %1 lines").arg(most)
                                          : QStringLiteral(" elided: needs %1 px, given %2")
                                                .arg(px(item.implicitWidth()), px(width))) +
                                 notByDesign;
        } else if (painted.width() > width + kSlack) {
            findings.cuts << where + QStringLiteral(": ") + quoted +
                                 QStringLiteral(" wider than its box: needs %1 px, given %2")
                                     .arg(px(painted.width()), px(width)) +
                                 notByDesign;
        } else if (const int lines = std::max(1, item.property("lineCount").toInt());
                   painted.height() - height > std::max(kSlack, painted.height() / lines / 2)) {
            // Less than half a line past the box is a taller face (the
            // fallback of another script) drawn past a tight box, not a cut.
            findings.cuts << where + QStringLiteral(": ") + quoted +
                                 QStringLiteral(" taller than its box: needs %1 px, given %2")
                                     .arg(px(painted.height()), px(height)) +
                                 notByDesign;
        } else if (!cut->isEmpty()) {
            findings.cuts << where + QStringLiteral(": ") + quoted +
                                 QStringLiteral(" cut off by the edge of ") + *cut + notByDesign;
        }
    }

    void bar(QQuickItem& item, const std::vector<Edge>& edges) {
        // A bar squeezed to nothing still stands where it is drawn.
        const auto cut = cutBy(item.mapRectToScene(QRectF(0, 0, std::max(1.0, item.width()),
                                                          std::max(1.0, item.height()))),
                               edges);
        if (!cut)
            return;
        ++findings.bars;
        const QString where = whereIs(item);
        if (item.width() < 1 || item.height() < 1)
            findings.cuts << where + QStringLiteral(": bar given no room (%1 × %2 px)")
                                         .arg(px(item.width()), px(item.height()));
        else if (!cut->isEmpty())
            findings.cuts << where + QStringLiteral(": bar cut off by the edge of ") + *cut;
    }

    QSet<QString> seen_;
};

}  // namespace

FitFindings findCuts(QQuickItem& root) {
    Walk walk;
    std::vector<Edge> edges;
    if (QQuickWindow* window = root.window())
        edges.push_back({QRectF(0, 0, window->width(), window->height()), true, false, true,
                         QStringLiteral("the window")});
    walk.item(root, edges);
    return walk.findings;
}

FitCheck::FitCheck(UiFixture* fixture, QObject* parent) : QObject(parent), fixture_(fixture) {}

FitCheck* FitCheck::create(QQmlEngine* engine, QJSEngine* js) {
    return new FitCheck(HarnessSingleton::create(engine, js));
}

QStringList FitCheck::families() const {
    QStringList urls;
    for (const QUrl& url : shotFamilies())
        urls << url.toString();
    return urls;
}

QVariantList FitCheck::layouts() const {
    QVariantList layouts;
    for (const ShotLayout& layout : {kDesktopShot, kMinimumShot, kCompactShot}) {
        layouts << QVariantMap{{QStringLiteral("name"), QString::fromLatin1(layout.name)},
                               {QStringLiteral("width"), layout.width},
                               {QStringLiteral("height"), layout.height},
                               {QStringLiteral("compact"), layout.width == kCompactShot.width}};
    }
    return layouts;
}

bool FitCheck::hasCompact(QObject* family, const QString& state) const {
    return family != nullptr && hasCompactShot(*family, state);
}

namespace {

QVariantMap toMap(const FitFindings& found) {
    return {{QStringLiteral("cuts"), found.cuts},
            {QStringLiteral("texts"), found.texts},
            {QStringLiteral("bars"), found.bars},
            {QStringLiteral("byDesign"), found.byDesign}};
}

}  // namespace

QVariantMap FitCheck::findings(QQuickItem* root) const {
    return root != nullptr ? toMap(findCuts(*root)) : QVariantMap{};
}

QVariantMap FitCheck::measure(QObject* family, const QString& state, const QString& language,
                              int width, int height) {
    if (family == nullptr || fixture_ == nullptr)
        return {{QStringLiteral("error"), QStringLiteral("no family or no fixture")}};
    QString error;
    const auto stage =
        ShotStage::show(*fixture_, *family, {language, state, false, QSize(width, height)}, &error);
    if (!stage)
        return {{QStringLiteral("error"), error}};
    const bool settled = stage->settle(kQuietMs, kLimitMs);
    QVariantMap result = toMap(findCuts(*stage->window().contentItem()));
    result.insert(QStringLiteral("error"), QString());
    result.insert(QStringLiteral("settled"), settled);
    return result;
}

}  // namespace wendlemark
