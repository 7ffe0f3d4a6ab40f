/*
 * Passes the palette's colours through to QML: each method calls the palette function of the same
 * name, and the two that return lists go through colorList() first. No values are kept here, so a
 * colour is changed in the palette alone.
 */
#include "qmlcolors.h"

#include "palette.h"

namespace brimtile {

namespace {

// Boxes each colour in a QVariant and keeps the order, which the gradient's stops depend on.
QVariantList colorList(const QList<QColor> &colors)
{
    QVariantList list;
    for (const QColor &color : colors)
        list.append(color);
    return list;
}

} // namespace

Colors::Colors(QObject *parent)
    : QObject(parent)
{
}

QColor Colors::color(const QString &name) const { return palette::color(name); }
QColor Colors::accentYellow() const { return palette::accentYellow(); }
QColor Colors::accentInk() const { return palette::accentInk(); }
QColor Colors::accentViolet() const { return palette::accentViolet(); }
QColor Colors::windowBackground() const { return palette::windowBackground(); }
QVariantList Colors::brandGradient() const { return colorList(palette::brandGradient()); }
QColor Colors::deckLabel() const { return palette::deckLabel(); }
QColor Colors::deckSourceLabel() const { return palette::deckSourceLabel(); }
QColor Colors::deckTrack() const { return palette::deckTrack(); }
QVariantList Colors::deckSeries() const { return colorList(palette::deckSeries()); }
QColor Colors::deckGreen() const { return palette::deckGreen(); }
QColor Colors::deckYellow() const { return palette::deckYellow(); }
QColor Colors::deckRed() const { return palette::deckRed(); }
QColor Colors::deckOrange() const { return palette::deckOrange(); }

} // namespace brimtile
