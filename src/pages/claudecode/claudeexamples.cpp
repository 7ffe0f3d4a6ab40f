/*
 * Works out the figures, colours and shapes that the previews draw. The functions keep no state
 * and do not call each other, so each can be changed and tested alone. Bad input is turned into
 * something drawable instead of being reported.
 */
#include "claudeexamples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "palette.h"

namespace brimtile::claudeexamples {

// An id repeated in lines changes nothing, while one repeated in rowIds is kept as often as it
// stands there.
QStringList shownRowIds(const QStringList &rowIds, const QStringList &lines)
{
    QStringList shown;
    for (const QString &id : rowIds) {
        if (lines.contains(id))
            shown.append(id);
    }
    return shown;
}

QString accountText(const QStringList &accounts)
{
    return accounts.isEmpty() ? QString() : accounts.front();
}

// The value is compared unrounded: with yellow 50 and red 80, 79.9 is still yellow and 80 is red.
// NaN fails both comparisons and so comes out green.
QColor levelColor(double value, qint64 yellow, qint64 red)
{
    if (value >= static_cast<double>(red))
        return palette::deckRed();
    if (value >= static_cast<double>(yellow))
        return palette::deckYellow();
    return palette::deckGreen();
}

QString wholeNumber(double value)
{
    // 2^63 is the first double past the 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    // The bounds differ because -2^63 fits in a qint64 and 2^63 does not. The check must come
    // before the cast, which is undefined for a value out of range; NaN and infinity pass through
    // trunc unchanged and are caught here.
    const double whole = std::trunc(value);
    if (!std::isfinite(whole) || whole >= kLimit || whole < -kLimit)
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(whole));
}

QList<int> cells(std::optional<int> only)
{
    // An empty optional equals no number, so it falls through to both cells and is never
    // dereferenced.
    if (only == 1 || only == 2)
        return {*only};
    return {1, 2};
}

QList<QLineF> sessionStarSpokes(const QRectF &rect)
{
    const QPointF centre = rect.center();
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QList<QLineF> spokes;
    for (int k = 0; k < 6; ++k) {
        // With y growing downwards, -90 degrees points up and larger angles turn clockwise. In a
        // 20 by 10 rect the radius is 5, and k = 1 gives -30 degrees, an offset of about (4.33,
        // -2.5).
        const double angle = (-90.0 + k * 60.0) * std::numbers::pi / 180.0;
        spokes.append(QLineF(centre, centre + QPointF(radius * std::cos(angle), radius * std::sin(angle))));
    }
    return spokes;
}

BannerCanvas bannerCanvas(double offeredWidth)
{
    // Half the natural width, 384, gives a height of 59 and a scale of 0.5; 1000 is held at 768
    // with scale 1, and a negative width gives an empty canvas.
    const double width = std::clamp(offeredWidth, 0.0, kBannerWidth);
    return {QSizeF(width, width * kBannerHeight / kBannerWidth), width / kBannerWidth};
}

QVariantMap exampleRow(const QString &id, const QString &shortTitle, const QString &icon, const QString &kind,
                       int value)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("short"), shortTitle},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("value"), value}};
}

} // namespace brimtile::claudeexamples
