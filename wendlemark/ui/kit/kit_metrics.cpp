/*
 * Brings window state, platform state and the kit's layout arithmetic to QML. The safe areas and
 * the reduced-motion wish live in one process-wide object; each attached object reads them from
 * there and passes its change signals on, while the compact flag is its own and follows its
 * window. A table gathers columns, a width and offered needs, and a change to one of them
 * recomputes all widths and offsets together. The remaining methods keep no state: they measure
 * text, find a window or turn plain results into maps.
 */
#include "ui/kit/kit_metrics.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTextLayout>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "ui/kit/kit_layout.h"
#include "ui/kit/sheet_frame.h"

namespace wendlemark {

namespace {

// What the platform reports (the host, for the wish for no animations);
// shared by every attached Metrics.
class PlatformMetrics : public QObject {
    Q_OBJECT

public:
    double safeTop = 0;
    double safeBottom = 0;
    bool reducedMotion = false;

signals:
    void safeTopChanged();
    void safeBottomChanged();
    void reducedMotionChanged();
};

PlatformMetrics& platform() {
    // Never deleted, so attached objects that go late in the process's exit still find it.
    static PlatformMetrics* instance = new PlatformMetrics;
    return *instance;
}

}  // namespace

MetricsAttached::MetricsAttached(QObject* owner) : QObject(owner) {
    PlatformMetrics& p = platform();
    connect(&p, &PlatformMetrics::safeTopChanged, this, &MetricsAttached::safeTopChanged);
    // The property safeBottom also notifies through bottomInsetChanged, so this one connection
    // serves both.
    connect(&p, &PlatformMetrics::safeBottomChanged, this, &MetricsAttached::bottomInsetChanged);
    connect(&p, &PlatformMetrics::reducedMotionChanged, this,
            &MetricsAttached::reducedMotionChanged);
    if (auto* item = qobject_cast<QQuickItem*>(owner)) {
        // An item often gets its window only after its attached object is made, and may move to
        // another later. The call below covers a window that is already there.
        connect(item, &QQuickItem::windowChanged, this, &MetricsAttached::attachWindow);
        attachWindow(item->window());
    } else if (auto* window = qobject_cast<QQuickWindow*>(owner)) {
        attachWindow(window);
    }
}

void MetricsAttached::attachWindow(QQuickWindow* window) {
    if (window_ == window)
        return;
    // Without this the old window's width would go on triggering updates, and coming back to it
    // would connect it twice.
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (window_)
        connect(window_, &QWindow::widthChanged, this, &MetricsAttached::updateCompact);
    // A new window can have another width without ever sending widthChanged.
    updateCompact();
}

void MetricsAttached::updateCompact() {
    // No window yet: the width is not known, which counts as desktop.
    const bool compact = window_ ? isCompactWidth(window_->width()) : false;
    if (compact == compact_)
        return;
    // Stored before the signals, so that handlers read the new value. The inset can depend on it:
    // with no safe area, going from 700 to 600 wide turns 12 into 34.
    compact_ = compact;
    emit compactChanged();
    emit bottomInsetChanged();
}

double MetricsAttached::bottomInset() const {
    // The qualified name is needed: the member of the same name hides the free function.
    return wendlemark::bottomInset(platform().safeBottom, compact_);
}

double MetricsAttached::safeTop() const {
    return platform().safeTop;
}

void MetricsAttached::setSafeTop(double value) {
    if (platform().safeTop == value)
        return;
    // The write is seen by every attached object, and the shared signal tells them all, this one
    // included.
    platform().safeTop = value;
    emit platform().safeTopChanged();
}

double MetricsAttached::safeBottom() const {
    return platform().safeBottom;
}

void MetricsAttached::setSafeBottom(double value) {
    if (platform().safeBottom == value)
        return;
    platform().safeBottom = value;
    emit platform().safeBottomChanged();
}

bool MetricsAttached::reducedMotion() const {
    return platform().reducedMotion;
}

void MetricsAttached::setReducedMotion(bool value) {
    setPlatformReducedMotion(value);
}

void setPlatformReducedMotion(bool reduced) {
    if (platform().reducedMotion == reduced)
        return;
    platform().reducedMotion = reduced;
    emit platform().reducedMotionChanged();
}

// A method has no change signal: a binding that calls this runs again on a new safe top only if it
// also reads safeTop itself.
double MetricsAttached::compactTopInset(double design) const {
    bool tooSmall = false;
    const double inset = wendlemark::compactTopInset(platform().safeTop, design, &tooSmall);
    if (tooSmall)
        qWarning("compactTopInset: design %g is below 8; using 8", design);
    return inset;
}

MetricsAttached* Metrics::qmlAttachedProperties(QObject* owner) {
    return new MetricsAttached(owner);
}

void TableLayout::setColumns(const QVariantList& columns) {
    columns_ = columns;
    // Old offers belong to the old columns, so titles and cells must offer again. The size has to
    // match before relayout, which reads one entry per column.
    offered_.assign(static_cast<std::size_t>(columns.size()), 0.0);
    emit columnsChanged();
    relayout();
}

void TableLayout::setWidth(double width) {
    if (width == width_)
        return;
    width_ = width;
    emit widthChanged();
    relayout();
}

void TableLayout::offer(int index, double need) {
    // Written as !(need > 0) so that NaN is refused too. The negative index is ruled out before
    // the cast, which would make it huge.
    if (index < 0 || static_cast<std::size_t>(index) >= offered_.size() || !(need > 0))
        return;
    // Whole pixels: a need that moves by a fraction would lay the table
    // out again for nothing.
    need = std::ceil(need);
    // Offers only ever raise the need: after 80.2 is kept as 81, an offer of 80.9 also rounds to
    // 81 and causes no new layout.
    if (need <= offered_[static_cast<std::size_t>(index)])
        return;
    offered_[static_cast<std::size_t>(index)] = need;
    relayout();
}

void TableLayout::relayout() {
    std::vector<TableColumnSpec> specs;
    specs.reserve(static_cast<std::size_t>(columns_.size()));
    for (const QVariant& entry : columns_) {
        const QVariantMap column = entry.toMap();
        TableColumnSpec spec;
        const QVariant width = column.value(QStringLiteral("width"));
        // An absent key gives an invalid value, a null from QML a valid but null one; both leave
        // the column flexible.
        if (width.isValid() && !width.isNull())
            spec.width = width.toDouble();
        // Checked first because an absent key would read as 0 and replace the default flex of 1.
        if (column.contains(QStringLiteral("flex")))
            spec.flex = column.value(QStringLiteral("flex")).toDouble();
        spec.fixed = column.value(QStringLiteral("fixed")).toBool();
        // The spec is not yet added, so specs.size() is the index of the current column.
        spec.least =
            std::max(column.value(QStringLiteral("least")).toDouble(), offered_[specs.size()]);
        specs.push_back(spec);
    }
    const std::vector<double> widths = columnWidths(specs, width_);
    widths_.clear();
    offsets_.clear();
    for (const double w : widths)
        widths_.append(w);
    for (const double x : columnOffsets(widths))
        offsets_.append(x);
    // Sent once both lists are filled, so that no handler pairs new widths with old offsets.
    emit layoutChanged();
}

double KitLayout::points(double pixels) const {
    // Qt turns point sizes into pixels at the primary screen's logical DPI.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // At 96 dpi, 12.5 pixels become 9.375 points.
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96;
    return pixels * 72 / dpi;
}

QVariantMap KitLayout::wrapLines(const QVariantList& widths, double maxWidth, double gap) const {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(widths.size()));
    for (const QVariant& w : widths)
        values.push_back(w.toDouble());
    const WrappedLines wrapped = wendlemark::wrapLines(values, maxWidth, gap);
    QVariantList items;
    for (const WrappedItem& item : wrapped.items)
        items.append(
            QVariantMap{{QStringLiteral("line"), item.line}, {QStringLiteral("x"), item.x}});
    return {{QStringLiteral("items"), items},
            {QStringLiteral("width"), wrapped.width},
            {QStringLiteral("lines"), wrapped.lines}};
}

namespace {

// The lines `text` takes wrapped at `width`, as Qt Quick's Text lays it
// out, and the widest of them.
int linesAt(const QString& text, const QFont& font, double width, double* widest) {
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks fall only between words, so a word wider than the line sticks out and the widest line
    // can exceed the width asked for.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    *widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where this line ends, so it must be set before the next line is
        // created.
        line.setLineWidth(width);
        *widest = std::max(*widest, line.naturalTextWidth());
        ++count;
    }
    layout.endLayout();
    return count;
}

}  // namespace

double KitLayout::widthForLines(const QString& text, const QFont& font, int lines) const {
    if (text.isEmpty())
        return 0;
    double whole = 0;
    // A width so large that ordinary text does not wrap.
    linesAt(text, font, 1e6, &whole);
    if (lines <= 1)
        return std::ceil(whole);
    // The narrowest wrap is the longest word: no width below it helps.
    double longest = 0;
    linesAt(text, font, 0, &longest);
    double low = longest;
    double high = whole;
    double widest = 0;
    if (linesAt(text, font, low, &widest) <= lines)
        return std::ceil(widest);
    // Halves the range while low takes too many lines and high fits, which holds at the start
    // because the whole width does. A range of 100 pixels takes 8 steps.
    while (high - low > 0.5) {
        const double middle = (low + high) / 2;
        (linesAt(text, font, middle, &widest) <= lines ? high : low) = middle;
    }
    // The last width tried may have been one that did not fit, so the lines are measured again at
    // high. Their widest can be narrower than high itself.
    linesAt(text, font, high, &widest);
    return std::ceil(widest);
}

QVariantMap KitLayout::sheetFrame(bool compact, double width, double height, double scrimHeight,
                                  double keyboard) const {
    const SheetFrame f = wendlemark::sheetFrame(compact, width, height, scrimHeight, keyboard);
    return {{QStringLiteral("x"), f.x},
            {QStringLiteral("y"), f.y},
            {QStringLiteral("width"), f.width},
            {QStringLiteral("height"), f.height},
            {QStringLiteral("maxHeight"), f.maxHeight},
            {QStringLiteral("lift"), f.lift}};
}

QQuickItem* KitLayout::primaryWindowItem() const {
    // The focus window is null while another application is active and need not be a Qt Quick one;
    // both cases go on to the search below.
    if (auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()))
        return focused->contentItem();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick != nullptr && quick->isVisible())
            return quick->contentItem();
    }
    return nullptr;
}

}  // namespace wendlemark

#include "kit_metrics.moc"
