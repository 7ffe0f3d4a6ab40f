#pragma once

#include <optional>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace brimtile {

// The colour of the panel the tray icon sits on: a light panel gets a black
// glyph, a dark one a white glyph.
enum class PanelTone {
    Light,
    Dark,
};

// The tray glyph of an SVG file (drawn in any single colour; only its shape
// counts), rendered at size in the colour that suits tone. A transparent
// image of that size when the file cannot be read.
QImage trayGlyph(const QString &svgPath, QSize size, PanelTone tone);

// The icon shown while keep-awake is on: base with a dot in its top-right
// corner, touching the top and right edges, in the glyph colour of tone, and
// a transparent ring cut out of base around the dot. Sizes follow the base:
// on an 18-unit-high icon the dot is 6 units wide and the ring 1.5 units.
QImage keepAwakeIcon(const QImage &base, PanelTone tone);

// The bundled tray glyph's file.
QString trayGlyphPath();

// The tone of a panel whose background is the given colour: dark below
// middle lightness.
PanelTone panelToneOf(const QColor &background);

// The tray item's icons, plain and with the keep-awake badge, for each panel
// tone, at the sizes tray hosts ask for. Each is drawn the first time it is
// needed and then kept.
class TrayIcons {
public:
    static constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

    explicit TrayIcons(QString svgPath = trayGlyphPath());

    QIcon icon(PanelTone tone, bool keepAwake);

private:
    QString m_svgPath;
    std::optional<QIcon> m_icons[2][2]; // [tone][keepAwake]
};

} // namespace brimtile
