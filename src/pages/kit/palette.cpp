/*
 * Holds the fixed colour values and formats numbers for display. color() searches a table of named
 * colours and falls back to a fixed blue, while the other colour functions return constants,
 * several of the deck's being white at a given opacity.
 */
#include "palette.h"

#include <array>
#include <utility>

#include <QLocale>

namespace brimtile {

namespace palette {

namespace {

struct Named {
    const char *name;
    int red;
    int green;
    int blue;
};

// Green, red and orange repeat the deck colours as separate literals, so changing one side leaves
// the other as it was. The yellow here is not the one deckYellow() returns.
constexpr std::array<Named, 9> kNamed{{
    {"indigo", 94, 92, 230},
    {"purple", 191, 90, 242},
    {"pink", 255, 45, 85},
    {"red", 255, 59, 48},
    {"orange", 255, 149, 0},
    {"yellow", 245, 168, 0},
    {"green", 52, 199, 89},
    {"teal", 48, 176, 199},
    {"gray", 142, 142, 147},
}};

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

} // namespace

QColor color(const QString &name)
{
    for (const Named &entry : kNamed) {
        if (name == QLatin1String(entry.name))
            return QColor(entry.red, entry.green, entry.blue);
    }
    return QColor(10, 132, 255);
}

QColor accentYellow() { return QColor(255, 214, 10); }
QColor accentInk() { return QColor(20, 20, 19); }
QColor accentViolet() { return QColor(110, 86, 255); }
QColor windowBackground() { return QColor(20, 20, 21); }

QList<QColor> brandGradient()
{
    return {QColor(91, 43, 255), QColor(47, 107, 255), QColor(255, 79, 163)};
}

QColor deckLabel() { return white(0.65); }
QColor deckSourceLabel() { return white(0.6); }
QColor deckTrack() { return white(0.14); }
QList<QColor> deckSeries() { return {white(1), white(0.62), white(0.38)}; }
QColor deckGreen() { return QColor(52, 199, 89); }
QColor deckYellow() { return QColor(255, 214, 10); }
QColor deckRed() { return QColor(255, 59, 48); }
QColor deckOrange() { return QColor(255, 149, 0); }

} // namespace palette

QString formattedNumber(double value, const QString &language)
{
    // Any tag starting with pt gets Brazilian separators, pt-PT included, so 1234.5 reads 1.234,5;
    // the test is case-sensitive.
    const QLocale locale = language.startsWith(QLatin1String("pt")) ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                                     : QLocale();
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace brimtile
