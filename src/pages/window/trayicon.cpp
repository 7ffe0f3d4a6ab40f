#include "trayicon.h"

#include <QPainter>
#include <QSvgRenderer>

#include "base/resources.h"

namespace brimtile {

namespace {

QColor glyphColor(PanelTone tone)
{
    return tone == PanelTone::Dark ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

QImage trayGlyph(const QString &svgPath, QSize size, PanelTone tone)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Keep the shape, take the colour of the tone.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), glyphColor(tone));
    return image;
}

QImage keepAwakeIcon(const QImage &base, PanelTone tone)
{
    QImage image = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    const qreal unit = image.height() / 18.0;
    const qreal dot = 6 * unit;
    const QRectF dotRect(image.width() - dot, 0, dot, dot);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    const qreal ring = 1.5 * unit;
    painter.drawEllipse(dotRect.adjusted(-ring, -ring, ring, ring));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(glyphColor(tone));
    painter.drawEllipse(dotRect);
    return image;
}

QString trayGlyphPath()
{
    return resourcePath(QStringLiteral("tray/brimtile-tray.svg"));
}

PanelTone panelToneOf(const QColor &background)
{
    return background.toHsl().lightnessF() < 0.5 ? PanelTone::Dark : PanelTone::Light;
}

TrayIcons::TrayIcons(QString svgPath)
    : m_svgPath(std::move(svgPath))
{
}

QIcon TrayIcons::icon(PanelTone tone, bool keepAwake)
{
    std::optional<QIcon> &slot = m_icons[tone == PanelTone::Dark ? 1 : 0][keepAwake ? 1 : 0];
    if (!slot) {
        QIcon icon;
        for (const int side : kSizes) {
            const QImage glyph = trayGlyph(m_svgPath, QSize(side, side), tone);
            icon.addPixmap(QPixmap::fromImage(keepAwake ? keepAwakeIcon(glyph, tone) : glyph));
        }
        slot = icon;
    }
    return *slot;
}

} // namespace brimtile
