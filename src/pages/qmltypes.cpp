/*
 * Gives QML the palette's colours and a few helpers for numbers, emoji, icons and example
 * geometry. Neither object keeps state: a call goes on to the palette, the icon provider or the
 * deck geometry, and the result is turned into something QML can read, lists into QVariantList and
 * structs into maps. Number formatting also depends on the engine the object lives in, which
 * supplies the language.
 */
#include "pages/qmltypes.h"

#include <QQmlEngine>

#include "actions/buttondraft.h"
#include "base/translations.h"
#include "pages/deckgeometry.h"
#include "pages/iconimageprovider.h"
#include "pages/palette.h"

namespace brimtile {

namespace {

QVariantList colorList(const QList<QColor> &colors)
{
    QVariantList list;
    for (const QColor &color : colors)
        list.append(color);
    return list;
}

// A value that is not a number becomes 0 instead of being skipped, so the results stay in step
// with the caller's list.
QList<double> numbers(const QVariantList &values)
{
    QList<double> list;
    for (const QVariant &value : values)
        list.append(value.toDouble());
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

Kit::Kit(QObject *parent)
    : QObject(parent)
{
}

QString Kit::formattedNumber(double value) const
{
    // The engine carries the app's language (its uiLanguage).
    const QQmlEngine *engine = qmlEngine(this);
    // qmlEngine gives null for an object that no engine knows, such as one made directly in C++.
    // The namespace is spelled out because this method hides the free function of the same name.
    return brimtile::formattedNumber(value, engine ? engine->uiLanguage()
                                                   : QString::fromLatin1(Translations::kDevelopmentLanguage));
}

QString Kit::normalizedEmoji(const QString &text) const
{
    // No result becomes an empty string, which is what QML has to test for.
    return ButtonDraft::normalizedEmoji(text).value_or(QString());
}

bool Kit::isIconName(const QString &name) const
{
    return IconImageProvider::isIconName(name);
}

QString Kit::iconSource(const QString &name, const QColor &color) const
{
    if (!IconImageProvider::isIconName(name))
        return {};
    // The "#" has to go, since in a URL it would start the fragment: opaque red is "#ffff0000" and
    // ends up as "?color=ffff0000", alpha first.
    return QStringLiteral("image://icon/") + name + QStringLiteral("?color=")
           + color.name(QColor::HexArgb).mid(1);
}

QVariantMap Kit::sizeStagePreview(double offeredWidth) const
{
    const auto preview = deckgeometry::sizeStagePreview(offeredWidth);
    return {
        {QStringLiteral("width"), preview.area.width()},
        {QStringLiteral("height"), preview.area.height()},
        {QStringLiteral("scale"), preview.scale},
    };
}

QVariantList Kit::exampleBarWidths(const QVariantList &percents, double barWidth) const
{
    QVariantList list;
    for (const double width : deckgeometry::exampleBarWidths(numbers(percents), barWidth))
        list.append(width);
    return list;
}

QVariantList Kit::exampleChartPoints(const QVariantList &values, double width, double height) const
{
    QVariantList list;
    // Each point becomes a map, so scripts read it as point.x and point.y.
    for (const QPointF &point : deckgeometry::exampleChartPoints(numbers(values), width, height))
        list.append(QVariantMap{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}});
    return list;
}

} // namespace brimtile
