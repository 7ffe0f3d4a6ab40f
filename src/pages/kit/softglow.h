#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqml.h>

namespace brimtile {

// The soft light around a rounded rectangle: a glow or, moved down, a
// shadow. The shape is the item's rectangle less margin on every side, with
// corners of cornerRadius, filled with color and blurred by blur points, so
// the item is laid over the shape with margins of -margin. Drawn by the
// CPU, so it looks the same with every scene graph backend, the software one
// included.
// Not final: QML's type registration derives from it.
class SoftGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
public:
    explicit SoftGlow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    void paint(QPainter *painter) override;

    // The blurred shape's coverage (alpha 0-255) in an image of size pixels:
    // the rectangle inset by margin pixels, corners of radius, blurred by
    // blur pixels (three box passes, near a Gaussian of that radius).
    static QImage coverage(QSize size, qreal margin, qreal radius, qreal blur);

Q_SIGNALS:
    void colorChanged();
    void cornerRadiusChanged();
    void blurChanged();
    void marginChanged();

private:
    void changed();

    QColor m_color = Qt::black;
    qreal m_cornerRadius = 0;
    qreal m_blur = 0;
    qreal m_margin = 0;
    // The glow last drawn, kept while its size, shape and colour stay.
    QImage m_tinted;
    qreal m_tintedScale = 0;
};

} // namespace brimtile
