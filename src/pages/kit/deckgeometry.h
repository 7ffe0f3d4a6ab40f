#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

namespace brimtile {

// The sizes of the deck previews, in points.
namespace deckgeometry {

inline constexpr double kCell = 118;       // a one-cell tile is 118 × 118
inline constexpr double kWideCell = 248;   // a two-cell tile is 248 × 118
inline constexpr double kOptionGap = 20;   // between the two size options
inline constexpr double kOptionsRow = kCell + kOptionGap + kWideCell; // 386
inline constexpr double kStagePadding = 12;

// The size chooser's preview area for the width offered to the chooser:
// the options' row (386 × 118) scaled to the width left inside the padding,
// at most 386 wide, and never negative.
struct SizeStagePreview {
    QSizeF area;
    double scale = 0;
};
SizeStagePreview sizeStagePreview(double offeredWidth);

// The widths of an example bar's parts for a bar width barWidth: each part
// takes its share of the bar less the 2-point gap after it (never less than
// 0); the last entry is the track, which takes what is left (never less
// than 0).
QList<double> exampleBarWidths(const QList<double> &percents, double barWidth);

// Where an example chart puts its values (0 at the bottom, 60 at the top of a
// width × height box). Fewer than two values draw a flat line across the box
// at the one value (or nothing for none).
QList<QPointF> exampleChartPoints(const QList<double> &values, double width, double height);

// How many columns of at least minimum points, gap apart, fit in width:
// at least one.
int adaptiveColumns(double width, double minimum, double gap);

} // namespace deckgeometry

} // namespace brimtile
