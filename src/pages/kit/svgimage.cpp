/*
 * Parses an SVG when its source is set and draws it from the kept renderer at each paint;
 * drawnIcon instead parses, draws and lets go within one call.
 */
#include "svgimage.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace brimtile {

SvgImage::SvgImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

SvgImage::~SvgImage() = default;

void SvgImage::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    m_renderer = std::make_unique<QSvgRenderer>(source);
    // A file that does not parse leaves no renderer, and that null is what isValid and paint test.
    if (!m_renderer->isValid())
        m_renderer.reset();
    const QSizeF own = m_renderer ? QSizeF(m_renderer->defaultSize()) : QSizeF();
    setImplicitSize(own.width(), own.height());
    update();
    Q_EMIT sourceChanged();
}

bool SvgImage::isValid() const
{
    return m_renderer != nullptr;
}

void SvgImage::paint(QPainter *painter)
{
    if (!m_renderer || width() <= 0 || height() <= 0)
        return;
    QSizeF drawn = QSizeF(m_renderer->defaultSize());
    // A 200 by 50 drawing in a 100 by 100 item becomes 100 by 25, and centring puts its top at
    // 37.5.
    drawn.scale(width(), height(), Qt::KeepAspectRatio);
    QRectF frame(QPointF(0, 0), drawn);
    frame.moveCenter(QPointF(width() / 2, height() / 2));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_renderer->render(painter, frame);
}

QIcon drawnIcon(const QString &source)
{
    QSvgRenderer renderer(source);
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {32, 64, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace brimtile
