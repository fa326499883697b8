// The frame, fills and dividers of a row of equal segments, drawn by one
// item: the frame, a wash behind the chosen segment, a shade under the
// pressed or hovered one, and a divider between neighbours. It also takes
// the taps and the hover itself, so that a control made of it needs only its
// labels besides.
//
// Segment i's fill starts at 1 + i * (segmentWidth + 1), after the frame and
// the dividers before it, and is segmentWidth = (width - 1 - count) / count
// wide. The strip's first count child items are the segments' labels: it
// places each over its segment, labelInset in from either side.
#pragma once

#include <QtQml/qqml.h>

#include <QColor>
#include <QPointF>
#include <QQuickItem>

namespace wendlemark {

class SegmentStrip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(
        int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor washColor READ washColor WRITE setWashColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadeColor READ shadeColor WRITE setShadeColor NOTIFY colorsChanged)
    Q_PROPERTY(qreal pressOpacity READ pressOpacity WRITE setPressOpacity NOTIFY colorsChanged)
    Q_PROPERTY(qreal hoverOpacity READ hoverOpacity WRITE setHoverOpacity NOTIFY colorsChanged)
    Q_PROPERTY(qreal labelInset READ labelInset WRITE setLabelInset NOTIFY labelInsetChanged)
    Q_PROPERTY(qreal segmentWidth READ segmentWidth NOTIFY segmentWidthChanged)
    // The segment under a pressing or hovering pointer, or -1.
    Q_PROPERTY(int pressedIndex READ pressedIndex NOTIFY pointerChanged)
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY pointerChanged)

public:
    explicit SegmentStrip(QQuickItem* parent = nullptr);

    int count() const { return count_; }
    void setCount(int count);
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor frameColor() const { return frameColor_; }
    void setFrameColor(const QColor& color);
    QColor washColor() const { return washColor_; }
    void setWashColor(const QColor& color);
    QColor shadeColor() const { return shadeColor_; }
    void setShadeColor(const QColor& color);
    qreal pressOpacity() const { return pressOpacity_; }
    void setPressOpacity(qreal opacity);
    qreal hoverOpacity() const { return hoverOpacity_; }
    void setHoverOpacity(qreal opacity);
    qreal labelInset() const { return labelInset_; }
    void setLabelInset(qreal inset);
    qreal segmentWidth() const;
    int pressedIndex() const { return pressedIndex_; }
    int hoveredIndex() const { return hoveredIndex_; }

    // The segment at x (in the item's coordinates), kept within the strip.
    Q_INVOKABLE int segmentAt(qreal x) const;

signals:
    void countChanged();
    void selectedIndexChanged();
    void colorsChanged();
    void labelInsetChanged();
    void segmentWidthChanged();
    void pointerChanged();
    // A press and release on the same segment.
    void tapped(int index);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    void setPointer(int pressed, int hovered);
    void placeLabels();

    int count_ = 3;
    int selectedIndex_ = -1;
    QColor color_ = Qt::transparent;
    QColor frameColor_ = Qt::transparent;
    QColor washColor_ = Qt::transparent;
    QColor shadeColor_ = Qt::transparent;
    qreal pressOpacity_ = 0;
    qreal hoverOpacity_ = 0;
    qreal labelInset_ = 0;
    int pressedIndex_ = -1;
    int hoveredIndex_ = -1;
    QPointF pressAt_;
};

}  // namespace wendlemark
