#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace brimtile {

// The colours of the app's look: the button colours users pick by name, the
// few fixed accents, and the surfaces drawn in the deck's own look. All are
// sRGB values fixed at compile time.
namespace palette {

// The colour of a button colour name, compared exactly; blue for any other
// name, the empty one included.
QColor color(const QString &name);

QColor accentYellow();
QColor accentInk();
QColor accentViolet();
QColor windowBackground();
// The three stops (0, 0.48, 1) of the brand gradient, top-leading to
// bottom-trailing.
QList<QColor> brandGradient();

QColor deckLabel();
QColor deckSourceLabel();
QColor deckTrack();
QList<QColor> deckSeries();
QColor deckGreen();
QColor deckYellow();
QColor deckRed();
QColor deckOrange();

} // namespace palette

// A number in the standard decimal format (locale grouping and decimal
// separators, as many fraction digits as the value needs): Brazilian
// Portuguese when language starts with "pt", the user's locale otherwise.
QString formattedNumber(double value, const QString &language);

} // namespace brimtile
