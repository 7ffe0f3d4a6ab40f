#pragma once

#include <optional>

#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace brimtile {

// What the previews of the Claude Code widget and of the sessions widget
// draw, worked out from their inputs; the QML tiles only lay it out.
namespace claudeexamples {

// The banner's natural row: a one-cell and a two-cell limits tile, then the
// sessions tiles at one and two cells, 12 points apart.
inline constexpr double kBannerWidth = 768;
inline constexpr double kBannerHeight = 118;

// The ids of rowIds that lines names, in the order of rowIds; ids of lines
// that no row has are ignored.
QStringList shownRowIds(const QStringList &rowIds, const QStringList &lines);

// The account shown on the tiles: the first name, or "" for none.
QString accountText(const QStringList &accounts);

// Red from red up, else yellow from yellow up, else green (red wins when the
// thresholds cross).
QColor levelColor(double value, qint64 yellow, qint64 red);

// The value truncated towards zero, in plain decimal digits ("23" for 23.9,
// "-4" for -4.5); a value that is not finite or out of the 64-bit range
// reads "0".
QString wholeNumber(double value);

// The cells (1, 2) that a preview draws for only: 1 or 2 alone, both for
// nothing or any other number.
QList<int> cells(std::optional<int> only);

// The six spokes of a session star in rect: from the centre, as long as half
// the smaller side, straight up first and then clockwise every 60 degrees.
QList<QLineF> sessionStarSpokes(const QRectF &rect);

// The banner canvas for the width offered: 768 : 118, at most 768 wide,
// and the scale at which the natural row fills it.
struct BannerCanvas {
    QSizeF size;
    double scale = 0;
};
BannerCanvas bannerCanvas(double offeredWidth);

// One row of a limits preview as the QML tiles take it: {id, short, icon,
// kind, value}.
QVariantMap exampleRow(const QString &id, const QString &shortTitle, const QString &icon, const QString &kind,
                       int value);

} // namespace claudeexamples

} // namespace brimtile
