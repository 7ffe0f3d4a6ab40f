/*
 * Paints a blurred rounded rectangle in one colour. paint() works in device pixels: it has
 * coverage() draw the shape as an alpha mask and soften it with boxPass(), tints the mask and
 * keeps the result in m_tinted. The setters drop that image and ask for a repaint, so the blur
 * runs again only after a property, the size or the scale changes.
 */
#include "softglow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QQuickWindow>

namespace brimtile {

namespace {

// One box-blur pass of half-width radius along the rows (or the columns)
// of an 8-bit image, in place.
void boxPass(QImage &image, int radius, bool alongRows)
{
    if (radius <= 0)
        return;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    // From one line to the next, and from one pixel of a line to the next.
    const qsizetype lineStep = alongRows ? stride : 1;
    const qsizetype step = alongRows ? 1 : stride;
    const int window = 2 * radius + 1;
    std::vector<int> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        uchar *const first = bits + l * lineStep;
        // Reads come from this copy, because the loop below overwrites pixels that still have to
        // leave the window.
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = first[i * step];
        int sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += line[static_cast<size_t>(i)];
        for (int i = 0; i < length; ++i) {
            // The divisor stays the full window at the ends, so the area outside counts as empty:
            // in a row of 255s with radius 1 the first pixel becomes (510 + 1) / 3 = 170. Adding
            // half the window rounds to nearest.
            first[i * step] = static_cast<uchar>((sum + window / 2) / window);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= line[static_cast<size_t>(leaving)];
            if (entering < length)
                sum += line[static_cast<size_t>(entering)];
        }
    }
}

} // namespace

SoftGlow::SoftGlow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SoftGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    m_tinted = QImage();
    update();
    Q_EMIT colorChanged();
}

void SoftGlow::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    changed();
    Q_EMIT cornerRadiusChanged();
}

void SoftGlow::setBlur(qreal blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    changed();
    Q_EMIT blurChanged();
}

void SoftGlow::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    changed();
    Q_EMIT marginChanged();
}

void SoftGlow::changed()
{
    // A null image never matches the size paint() wants, which forces a rebuild there.
    m_tinted = QImage();
    update();
}

QImage SoftGlow::coverage(QSize size, qreal margin, qreal radius, qreal blur)
{
    if (size.isEmpty())
        return {};
    QImage shape(size, QImage::Format_Alpha8);
    shape.fill(0);
    {
        // The inner scope ends this painter before boxPass() writes to the pixels directly.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(margin, margin, -margin, -margin);
        if (!rect.isEmpty()) {
            const qreal corner = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRoundedRect(rect, corner, corner);
        }
    }
    // Three box passes of this half-width come near a Gaussian whose
    // standard deviation is blur / 2, the usual meaning of a blur radius.
    const int box = std::max(0, static_cast<int>(std::lround(blur / 2.0)));
    // Each pass spreads the shape by box pixels, so a blur of 20 gives box 10 and reaches 30
    // pixels past the edge; a smaller margin cuts the glow off at the image's border.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(shape, box, true);
        boxPass(shape, box, false);
    }
    return shape;
}

void SoftGlow::paint(QPainter *painter)
{
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(static_cast<int>(std::ceil(width() * scale)), static_cast<int>(std::ceil(height() * scale)));
    if (pixels.isEmpty() || m_color.alpha() == 0)
        return;
    if (m_tinted.size() != pixels || !qFuzzyCompare(m_tintedScale, scale)) {
        const QImage shape = coverage(pixels, m_margin * scale, m_cornerRadius * scale, m_blur * scale);
        m_tinted = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_tinted.fill(m_color);
        QPainter mask(&m_tinted);
        // Multiplies the flat colour by the mask's alpha, so the colour's own transparency is kept
        // as well.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, shape);
        mask.end();
        // Set after the mask is drawn, because that step works in device pixels; a 200-pixel image
        // at scale 2 then covers 100 units.
        m_tinted.setDevicePixelRatio(scale);
        m_tintedScale = scale;
    }
    painter->drawImage(QPointF(0, 0), m_tinted);
}

} // namespace brimtile
