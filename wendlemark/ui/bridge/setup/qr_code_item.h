// A QR symbol drawn in a square: the text encoded by libqrencode at
// error-correction level L (the version chosen from the text's length),
// square modules in `foreground` on a square of `background` with a quiet
// `margin` inside it. Readers look for dark modules on a light ground, and
// many find nothing else: give a darker `foreground` than `background`.
//
// Modules are whole device pixels: m = floor((side − 2 × margin) × dpr / n)
// for n modules across, and the symbol is centred on whole device pixels,
// so a scanner reads the raster as drawn (a 2000-character code, version 33
// with 149 modules, does not survive modules of fractional size). A text
// the encoder refuses leaves the square empty. The item itself should sit
// on whole device pixels.
//
// Main thread only (paint runs where the scene graph asks for it).
#pragma once

#include <QtQml/qqml.h>

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <optional>
#include <vector>

namespace wendlemark {

// An encoded symbol: n × n modules, row by row, true for dark.
struct QrSymbol {
    int size = 0;
    std::vector<bool> modules;

    bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
};

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY colorsChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    // Modules across; 0 when the text was refused (or is empty).
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)
    // The smallest side, in whole logical pixels, at which each module is
    // kMinModulePixels device pixels or more inside the margin, at the
    // window's device pixel ratio: a phone reads a code off a monitor only
    // when its modules are that large. Size the item to at least this.
    Q_PROPERTY(qreal fittingSide READ fittingSide NOTIFY fittingSideChanged)

public:
    static constexpr int kMinModulePixels = 2;

    explicit QrCodeItem(QQuickItem* parent = nullptr);

    // The symbol of `text` (its UTF-8 bytes) at level L; none when the
    // encoder refuses it (empty, or too long for version 40).
    static std::optional<QrSymbol> encode(const QString& text);
    // The square `side` logical pixels wide at `dpr`, as the item draws it:
    // an image of round(side × dpr) device pixels square with that device
    // pixel ratio. No symbol: the empty square.
    static QImage render(const QrSymbol* symbol, qreal side, qreal margin, qreal dpr,
                         const QColor& background, const QColor& foreground);
    // The module size in device pixels for `modules` across (0: does not fit).
    static int modulePixels(qreal side, qreal margin, qreal dpr, int modules);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor background() const { return background_; }
    void setBackground(const QColor& color);
    QColor foreground() const { return foreground_; }
    void setForeground(const QColor& color);
    qreal margin() const { return margin_; }
    void setMargin(qreal margin);
    int moduleCount() const { return symbol_ ? symbol_->size : 0; }
    qreal fittingSide() const;

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void colorsChanged();
    void marginChanged();
    void fittingSideChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QString text_;
    std::optional<QrSymbol> symbol_;
    // Dark on light, as readers look for it.
    QColor background_ = Qt::white;
    QColor foreground_ = Qt::black;
    qreal margin_ = 14;
};

}  // namespace wendlemark
