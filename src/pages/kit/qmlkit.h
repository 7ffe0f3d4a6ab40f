#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

namespace brimtile {

// The kit's functions for QML.
// Not final: QML's type registration derives from it.
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Kit(QObject *parent = nullptr);

    // The number in the app's language.
    Q_INVOKABLE QString formattedNumber(double value) const;
    // The single emoji the text starts with, or "".
    Q_INVOKABLE QString normalizedEmoji(const QString &text) const;
    // Whether an icon of that name may be drawn at all.
    Q_INVOKABLE bool isIconName(const QString &name) const;
    // The icon's image source tinted in color, or "" for a name that may not
    // be drawn.
    Q_INVOKABLE QString iconSource(const QString &name, const QColor &color) const;
    // {width, height, scale} of the size chooser's preview area.
    Q_INVOKABLE QVariantMap sizeStagePreview(double offeredWidth) const;
    // The example bar's part widths, then the track's.
    Q_INVOKABLE QVariantList exampleBarWidths(const QVariantList &percents, double barWidth) const;
    // The example chart's points as {x, y} objects.
    Q_INVOKABLE QVariantList exampleChartPoints(const QVariantList &values, double width, double height) const;
    // The Claude Code previews: the rows ({id, ...}) whose id lines names, in
    // row order; the account shown; a value's level colour; its whole number.
    // (Lists come as script arrays or variant lists.)
    Q_INVOKABLE QVariantList claudeShownRows(const QVariant &rows, const QVariant &lines) const;
    Q_INVOKABLE QString claudeAccountText(const QVariant &accounts) const;
    Q_INVOKABLE QColor levelColor(double value, qint64 yellow, qint64 red) const;
    Q_INVOKABLE QString wholeNumber(double value) const;
    // The cells a preview draws for only (0 for none).
    Q_INVOKABLE QVariantList exampleCells(int only) const;
    // A session star's spokes in a width × height frame, as {x1, y1, x2, y2}.
    Q_INVOKABLE QVariantList sessionStarSpokes(double width, double height) const;
    // How many columns of at least minimum points, gap apart, fit in width.
    Q_INVOKABLE int adaptiveColumns(double width, double minimum, double gap) const;
    // {width, height, scale} of the Claude Code banner's canvas.
    Q_INVOKABLE QVariantMap bannerCanvas(double offeredWidth) const;
};

} // namespace brimtile
