#pragma once

#include <QColor>
#include <QHash>
#include <QPair>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace brimtile {

// The colour of the panel the tray icon sits on: a light panel gets a black
// glyph, a dark one a white glyph.
enum class PanelTone {
    Light,
    Dark,
};

// The glyph's colour on a panel of that tone: black on a light one, white
// on a dark one.
QColor trayGlyphColor(PanelTone tone);

// The tray glyph of an SVG file (drawn in any single colour; only its shape
// counts), rendered at size in color. A transparent image of that size when
// the file cannot be read.
QImage trayGlyph(const QString &svgPath, QSize size, const QColor &color);

// The tray icon's names in the icon theme: symbolic icons, which GNOME
// Shell's tray and KDE Plasma draw in the panel's text colour. The second
// is the glyph with the keep-awake badge: a dot in its top-right corner,
// touching the top and right edges, with a clear ring cut around it.
inline const QString kTrayIconName = QStringLiteral("brimtile-tray-symbolic");
inline const QString kTrayAwakeIconName = QStringLiteral("brimtile-tray-awake-symbolic");

// The folder that holds the tray icons as <name>.svg, among the app's
// resources: where a panel looks the names up when they are not installed
// in an icon theme (a run from the build folder).
QString trayIconFolder();
QString trayIconPath(const QString &name);

// The tone of a panel whose background is the given colour: dark below
// middle lightness.
PanelTone panelToneOf(const QColor &background);

// The tone of the panel that shows the tray icon's pixmaps, for a desktop
// of those names (most specific first, "ubuntu", "GNOME"): GNOME's and
// Unity's top bars are dark in either scheme; other panels follow the
// desktop's scheme.
PanelTone trayPanelTone(const QStringList &desktopNames, bool schemeIsDark);

// The tray item's icons, plain and with the keep-awake badge: named after
// the symbolic icons above, for panels that look names up, and drawn in the
// glyph colour of a panel (of its tone, or the one a tray asks for) at the
// sizes tray hosts ask for, for those that take pixmaps. Each is drawn the
// first time it is needed and then kept.
class TrayIcons {
public:
    static constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

    explicit TrayIcons(QString folder = trayIconFolder());

    QIcon icon(const QColor &glyph, bool keepAwake);
    QIcon icon(PanelTone tone, bool keepAwake) { return icon(trayGlyphColor(tone), keepAwake); }
    // The same icon as images, one for each of kSizes.
    QList<QImage> images(PanelTone tone, bool keepAwake);

private:
    QString m_folder;
    // By the glyph's colour and whether it has the badge.
    QHash<QPair<QRgb, bool>, QIcon> m_icons;
};

} // namespace brimtile
