/*
 * Draws the tray icons from SVG files in a colour that stands out on the panel. The panel's tone
 * is judged from a background colour or from the desktop's names and scheme, and trayGlyphColor()
 * picks white or black for it. TrayIcons draws the glyph once per colour and keep-awake state, at
 * each side in kSizes, and keeps the result as a named icon; images() reads its plain images from
 * the same icons.
 */
#include "trayicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include "base/resources.h"

namespace brimtile {

namespace {

// An icon that has a theme name, so that a tray host may look it up, and
// the pixmaps to draw where it does not.
class NamedIconEngine final : public QIconEngine {
public:
    NamedIconEngine(QString name, QIcon pixmaps)
        : m_name(std::move(name))
        , m_pixmaps(std::move(pixmaps))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_pixmaps.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.availableSizes(mode, state);
    }
    // QIcon::name() reports this, which lets a host find the icon in its theme instead of taking
    // the pixmaps.
    QString iconName() override { return m_name; }
    QString key() const override { return QStringLiteral("BrimtileNamedIcon"); }
    // QIcon calls this when a shared icon has to be detached. Copying m_pixmaps is cheap because
    // QIcon shares its data.
    QIconEngine *clone() const override { return new NamedIconEngine(m_name, m_pixmaps); }

private:
    QString m_name;
    QIcon m_pixmaps;
};

} // namespace

QColor trayGlyphColor(PanelTone tone)
{
    return tone == PanelTone::Dark ? QColor(Qt::white) : QColor(Qt::black);
}

QImage trayGlyph(const QString &svgPath, QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svgPath);
    // A file that is missing or not SVG gives a fully transparent image of the requested size, not
    // a null one.
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Keep the shape, take the colour of the tone.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Each pixel keeps its opacity and loses its own colour: one covered by half becomes the given
    // colour at half strength, and an empty one stays empty. The colours inside the SVG therefore
    // do not matter.
    painter.fillRect(image.rect(), color);
    return image;
}

QString trayIconFolder()
{
    return resourcePath(QStringLiteral("tray"));
}

QString trayIconPath(const QString &name)
{
    return trayIconFolder() + QLatin1Char('/') + name + QStringLiteral(".svg");
}

PanelTone panelToneOf(const QColor &background)
{
    // HSL lightness is the mean of the strongest and weakest channel: a grey of 48 in 255 gives
    // about 0.19 and counts as dark.
    return background.toHsl().lightnessF() < 0.5 ? PanelTone::Dark : PanelTone::Light;
}

PanelTone trayPanelTone(const QStringList &names, bool schemeIsDark)
{
    // Compares whole entries without regard to case, so "GNOME-Classic" does not count as "GNOME".
    const auto named = [&](const char *name) { return names.contains(QLatin1String(name), Qt::CaseInsensitive); };
    // GNOME Classic and Flashback draw their own panels, in the theme's colours.
    const bool gnomeShell = named("GNOME") && !named("GNOME-Classic") && !named("GNOME-Flashback");
    // These names win over the scheme: "ubuntu" with "GNOME" is dark even under a light scheme,
    // while "GNOME-Classic" with "GNOME" goes on to the scheme below.
    if (gnomeShell || named("Unity"))
        return PanelTone::Dark;
    return schemeIsDark ? PanelTone::Dark : PanelTone::Light;
}

TrayIcons::TrayIcons(QString folder)
    : m_folder(std::move(folder))
{
}

QIcon TrayIcons::icon(const QColor &glyph, bool keepAwake)
{
    // The colour counts with its alpha, so two colours that differ only in opacity get separate
    // icons.
    const QPair<QRgb, bool> key(glyph.rgba(), keepAwake);
    auto slot = m_icons.constFind(key);
    if (slot == m_icons.cend()) {
        const QString name = keepAwake ? kTrayAwakeIconName : kTrayIconName;
        const QString svg = m_folder + QLatin1Char('/') + name + QStringLiteral(".svg");
        QIcon pixmaps;
        for (const int side : kSizes)
            pixmaps.addPixmap(QPixmap::fromImage(trayGlyph(svg, QSize(side, side), glyph)));
        // The QIcon owns the engine from here on. insert() returns the new entry, so the return
        // below serves both a found and a fresh icon.
        slot = m_icons.insert(key, QIcon(new NamedIconEngine(name, pixmaps)));
    }
    return *slot;
}

QList<QImage> TrayIcons::images(PanelTone tone, bool keepAwake)
{
    const QIcon drawn = icon(tone, keepAwake);
    QList<QImage> images;
    // The ratio of 1.0 asks for exactly side × side pixels, also on a screen with a higher scale.
    for (const int side : kSizes)
        images.append(drawn.pixmap(QSize(side, side), 1.0).toImage());
    return images;
}

} // namespace brimtile
