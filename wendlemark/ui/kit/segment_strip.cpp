/*
 * Lays out, paints and tracks the pointer over a row of equal segments as one item. segmentWidth
 * is the base of it all: label placement, painting and hit testing each derive their positions
 * from it, so they have to change together. Pointer events pass through setPointer, which stores
 * the pressed and hovered segments and asks for a repaint; updatePaintNode then turns the stored
 * state into a list of rectangles and fits the existing scene graph nodes to it.
 */
#include "ui/kit/segment_strip.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QQuickWindow>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QStyleHints>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace wendlemark {

namespace {

QColor withOpacity(QColor color, qreal opacity) {
    // Scales the colour's own alpha rather than replacing it: alpha 0.5 at opacity 0.2 gives 0.1.
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

}  // namespace

SegmentStrip::SegmentStrip(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick does not call updatePaintNode; without the accepted button below,
    // no presses arrive.
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

void SegmentStrip::setCount(int count) {
    // At least one segment, since segmentWidth divides by the count.
    count = std::max(1, count);
    if (count == count_)
        return;
    count_ = count;
    emit countChanged();
    emit segmentWidthChanged();
    placeLabels();
    update();
}

void SegmentStrip::setSelectedIndex(int index) {
    if (index == selectedIndex_)
        return;
    // Kept unchecked: an index outside the strip, such as -1, just draws no wash, and shows once
    // count has grown past it.
    selectedIndex_ = index;
    emit selectedIndexChanged();
    update();
}

// The two opacities share colorsChanged with the colours, as their properties declare.
#define WENDLEMARK_STRIP_SETTER(Name, member, Type) \
    void SegmentStrip::Name(Type value) {           \
        if (value == member)                        \
            return;                                 \
        member = value;                             \
        emit colorsChanged();                       \
        update();                                   \
    }
WENDLEMARK_STRIP_SETTER(setColor, color_, const QColor&)
WENDLEMARK_STRIP_SETTER(setFrameColor, frameColor_, const QColor&)
WENDLEMARK_STRIP_SETTER(setWashColor, washColor_, const QColor&)
WENDLEMARK_STRIP_SETTER(setShadeColor, shadeColor_, const QColor&)
WENDLEMARK_STRIP_SETTER(setPressOpacity, pressOpacity_, qreal)
WENDLEMARK_STRIP_SETTER(setHoverOpacity, hoverOpacity_, qreal)
#undef WENDLEMARK_STRIP_SETTER

void SegmentStrip::setLabelInset(qreal inset) {
    if (inset == labelInset_)
        return;
    labelInset_ = inset;
    emit labelInsetChanged();
    placeLabels();
}

qreal SegmentStrip::segmentWidth() const {
    // The lines taken off are two frame edges and count - 1 dividers, each 1 wide. Width 304 with
    // 3 segments gives (304 - 1 - 3) / 3 = 100, with fills starting at 1, 102 and 203.
    return (width() - 1 - count_) / count_;
}

int SegmentStrip::segmentAt(qreal x) const {
    const qreal step = segmentWidth() + 1;
    // A strip no wider than 1 has no positive step; the negated test also catches NaN, which must
    // not reach the cast to int.
    if (!(step > 0))
        return 0;
    // With a step of 101, x = 101.5 on the first divider still gives 0 and x = 102 gives 1. The
    // clamp assigns the frame edges, and points outside, to the end segments.
    return std::clamp(static_cast<int>(std::floor((x - 1) / step)), 0, count_ - 1);
}

void SegmentStrip::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        emit segmentWidthChanged();
    if (newGeometry.size() != oldGeometry.size()) {
        placeLabels();
        update();
    }
}

void SegmentStrip::placeLabels() {
    const QList<QQuickItem*> labels = childItems();
    const qreal segment = segmentWidth();
    const qreal inner = std::max(0.0, height() - 2);
    // Children beyond count_ are left where they are.
    for (int i = 0; i < labels.size() && i < count_; ++i) {
        QQuickItem* label = labels.at(i);
        label->setPosition(QPointF(1 + i * (segment + 1) + labelInset_, 1));
        // An inset wider than half the segment gives an empty label, not a negative width.
        label->setSize(QSizeF(std::max(0.0, segment - 2 * labelInset_), inner));
    }
}

void SegmentStrip::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange)
        placeLabels();
}

// Only the rectangles that show are in the scene graph: the frame, the
// fill inside it, the dividers, and the wash and the shade while they show.
// Over an opaque fill the frame is one rectangle the fill covers but for
// its edge; otherwise it is four edges.
QSGNode* SegmentStrip::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* view = window();
    // Rectangle nodes are made by the window. Returning null gives up the old node, which this
    // method must then delete itself.
    if (view == nullptr) {
        delete old;
        return nullptr;
    }
    const qreal w = width();
    const qreal h = height();
    const qreal inner = std::max(0.0, h - 2);
    const qreal segment = segmentWidth();
    const auto segmentRect = [&](int i) {
        return QRectF(1 + i * (segment + 1), 1, std::max(0.0, segment), inner);
    };

    struct Part {
        QRectF rect;
        QColor color;
    };
    // Inline room for four edges, fill, wash, shade and five dividers, so up to six segments need
    // no heap allocation.
    QVarLengthArray<Part, 12> parts;
    // A fill that is not opaque would let a full frame rectangle show through, hence the separate
    // edges.
    if (color_.alpha() == 255) {
        parts.append({QRectF(0, 0, w, h), frameColor_});
    } else {
        parts.append({QRectF(0, 0, w, std::min(1.0, h)), frameColor_});
        parts.append({QRectF(0, std::max(0.0, h - 1), w, std::min(1.0, h)), frameColor_});
        parts.append({QRectF(0, 1, std::min(1.0, w), inner), frameColor_});
        parts.append({QRectF(std::max(0.0, w - 1), 1, std::min(1.0, w), inner), frameColor_});
    }
    parts.append({QRectF(1, 1, std::max(0.0, w - 2), inner), color_});
    if (selectedIndex_ >= 0 && selectedIndex_ < count_)
        parts.append({segmentRect(selectedIndex_), washColor_});
    // A press takes precedence over hover, so at most one segment is shaded.
    const int shaded = pressedIndex_ >= 0 ? pressedIndex_ : hoveredIndex_;
    if (shaded >= 0)
        parts.append(
            {segmentRect(shaded),
             withOpacity(shadeColor_, pressedIndex_ >= 0 ? pressOpacity_ : hoverOpacity_)});
    for (int i = 1; i < count_; ++i)
        parts.append({QRectF(i * (segment + 1), 1, 1, inner), frameColor_});

    // Nodes are matched to parts by position, not by role: when the shade goes, the dividers move
    // up one node. The order of parts is also the painting order, back to front.
    QSGNode* root = old != nullptr ? old : new QSGNode;
    while (root->childCount() > parts.size()) {
        QSGNode* last = root->lastChild();
        root->removeChildNode(last);
        delete last;
    }
    while (root->childCount() < parts.size()) {
        QSGRectangleNode* node = view->createRectangleNode();
        // Deleting the root then deletes its rectangles too.
        node->setFlag(QSGNode::OwnedByParent);
        root->appendChildNode(node);
    }
    QSGNode* node = root->firstChild();
    for (const Part& part : parts) {
        auto* rectangle = static_cast<QSGRectangleNode*>(node);
        // Setting an equal value would still mark the node as changed, so unchanged rectangles are
        // skipped.
        if (rectangle->rect() != part.rect)
            rectangle->setRect(part.rect);
        if (rectangle->color() != part.color)
            rectangle->setColor(part.color);
        node = node->nextSibling();
    }
    return root;
}

void SegmentStrip::setPointer(int pressed, int hovered) {
    if (pressed == pressedIndex_ && hovered == hoveredIndex_)
        return;
    pressedIndex_ = pressed;
    hoveredIndex_ = hovered;
    emit pointerChanged();
    update();
}

// A press becomes a tap when it is let go within the strip before it has
// moved farther than a drag starts at; a list around the strip may take the
// pointer over before that, and then the press ends without one.
void SegmentStrip::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->position();
    setPointer(segmentAt(event->position().x()), hoveredIndex_);
    // Accepting the press makes this item receive the moves and the release that follow.
    event->accept();
}

void SegmentStrip::mouseMoveEvent(QMouseEvent* event) {
    // Once a drag has cleared the press, further moves are ignored until the next press, even if
    // the pointer comes back.
    if (pressedIndex_ < 0)
        return;
    const QPointF moved = event->position() - pressAt_;
    if (moved.manhattanLength() > QGuiApplication::styleHints()->startDragDistance()) {
        setPointer(-1, hoveredIndex_);
        return;
    }
    // Within the drag distance the press follows the pointer, so a small slide over a divider
    // shades the neighbour.
    setPointer(segmentAt(event->position().x()), hoveredIndex_);
}

void SegmentStrip::mouseReleaseEvent(QMouseEvent* event) {
    // Read before setPointer clears the press. The signal goes out last, so its handlers already
    // see pressedIndex as -1.
    const bool tap = pressedIndex_ >= 0 && contains(event->position());
    const int index = segmentAt(event->position().x());
    setPointer(-1, hoveredIndex_);
    if (tap)
        emit tapped(index);
}

void SegmentStrip::mouseUngrabEvent() {
    // Ends the press without a tap; if it has already ended, setPointer changes nothing.
    setPointer(-1, hoveredIndex_);
}

void SegmentStrip::hoverEnterEvent(QHoverEvent* event) {
    setPointer(pressedIndex_, segmentAt(event->position().x()));
}

void SegmentStrip::hoverMoveEvent(QHoverEvent* event) {
    setPointer(pressedIndex_, segmentAt(event->position().x()));
}

void SegmentStrip::hoverLeaveEvent(QHoverEvent*) {
    setPointer(pressedIndex_, -1);
}

}  // namespace wendlemark
