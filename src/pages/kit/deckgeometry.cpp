/*
 * Works out preview sizes, bar parts, chart points and column counts from the arguments alone,
 * keeping no state.
 */
#include "deckgeometry.h"

#include <algorithm>
#include <cmath>

namespace brimtile::deckgeometry {

SizeStagePreview sizeStagePreview(double offeredWidth)
{
    // Offered 217, 193 is left inside the padding, so the scale is 0.5 and the area 193 × 59.
    const double width = std::clamp(offeredWidth - 2 * kStagePadding, 0.0, kOptionsRow);
    return {QSizeF(width, width * kCell / kOptionsRow), width / kOptionsRow};
}

QList<double> exampleBarWidths(const QList<double> &percents, double barWidth)
{
    constexpr double kGap = 2;
    QList<double> widths;
    double used = 0;
    for (const double percent : percents) {
        const double width = std::max(0.0, barWidth * percent / 100 - kGap);
        widths.append(width);
        // The gap counts even for a part clamped to 0. Shares of 50 and 25 in a 200 bar give 98,
        // 48 and a track of 50.
        used += width + kGap;
    }
    widths.append(std::max(0.0, barWidth - used));
    return widths;
}

QList<QPointF> exampleChartPoints(const QList<double> &values, double width, double height)
{
    const auto y = [height](double value) { return height * (1 - value / 60); };
    if (values.isEmpty())
        return {};
    if (values.size() == 1)
        return {QPointF(0, y(values.front())), QPointF(width, y(values.front()))};
    QList<QPointF> points;
    const double step = width / static_cast<double>(values.size() - 1);
    for (qsizetype i = 0; i < values.size(); ++i)
        points.append(QPointF(static_cast<double>(i) * step, y(values[i])));
    return points;
}

int adaptiveColumns(double width, double minimum, double gap)
{
    // Written as negations so that NaN also gives one column. Width 400, minimum 118 and gap 20
    // give 420 / 138, so 3 columns.
    if (!(minimum + gap > 0) || !(width >= minimum))
        return 1;
    return std::max(1, static_cast<int>(std::floor((width + gap) / (minimum + gap))));
}

} // namespace brimtile::deckgeometry
