/*
 * Gives QML a thin layer over the C++ preview helpers: the methods convert their arguments where
 * needed, call a function elsewhere and turn the result into types QML can read. Number lists go
 * in through numbers(), loosely typed script values through plain(), and points, lines and sizes
 * come back as maps with named keys. The class has no fields of its own; formattedNumber() also
 * reads the engine's language.
 */
#include "qmlkit.h"

#include <QJSValue>
#include <QQmlEngine>

#include "actions/buttondraft.h"
#include "claudeexamples.h"
#include "deckgeometry.h"
#include "iconimageprovider.h"
#include "palette.h"

namespace brimtile {

namespace {

// A value that isn't a number becomes 0 rather than being dropped, so results stay in step with
// the input positions.
QList<double> numbers(const QVariantList &values)
{
    QList<double> list;
    for (const QVariant &value : values)
        list.append(value.toDouble());
    return list;
}

// {width, height, scale} of a scaled preview area.
QVariantMap scaledArea(const QSizeF &size, double scale)
{
    return {
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
        {QStringLiteral("scale"), scale},
    };
}

// A value from QML as plain variants: script arrays and objects become
// lists and maps.
QVariant plain(const QVariant &value)
{
    // A QVariant parameter can arrive from QML holding a QJSValue; unwrapping it first lets
    // callers use toList() and toMap() on either form.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

} // namespace

Kit::Kit(QObject *parent)
    : QObject(parent)
{
}

QString Kit::formattedNumber(double value) const
{
    // The engine carries the app's language (its uiLanguage).
    const QQmlEngine *engine = qmlEngine(this);
    // Without an engine, the empty language picks the user's locale.
    return brimtile::formattedNumber(value, engine ? engine->uiLanguage() : QString());
}

QString Kit::normalizedEmoji(const QString &text) const
{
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
    // The # is cut off because it would begin the URL's fragment; the provider puts it back. An
    // opaque red goes out as ffff0000, alpha first.
    return QStringLiteral("image://icon/") + name + QStringLiteral("?color=")
           + color.name(QColor::HexArgb).mid(1);
}

QVariantMap Kit::sizeStagePreview(double offeredWidth) const
{
    const auto preview = deckgeometry::sizeStagePreview(offeredWidth);
    return scaledArea(preview.area, preview.scale);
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
    for (const QPointF &point : deckgeometry::exampleChartPoints(numbers(values), width, height))
        list.append(QVariantMap{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}});
    return list;
}

QVariantList Kit::claudeShownRows(const QVariant &rows, const QVariant &lines) const
{
    const QVariantList list = plain(rows).toList();
    QStringList ids;
    // Built one for one with list, so ids[i] below belongs to list[i]; a row without an id adds an
    // empty string instead of shifting the others.
    for (const QVariant &row : list)
        ids.append(plain(row).toMap().value(QStringLiteral("id")).toString());
    const QStringList shown = claudeexamples::shownRowIds(ids, plain(lines).toStringList());
    QVariantList result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Walking the rows keeps their order whatever order shownRowIds() returns, and rows that
        // share an id are kept or dropped together.
        if (shown.contains(ids[i]))
            result.append(plain(list[i]));
    }
    return result;
}

QString Kit::claudeAccountText(const QVariant &accounts) const
{
    return claudeexamples::accountText(plain(accounts).toStringList());
}

QColor Kit::levelColor(double value, qint64 yellow, qint64 red) const
{
    return claudeexamples::levelColor(value, yellow, red);
}

QString Kit::wholeNumber(double value) const
{
    return claudeexamples::wholeNumber(value);
}

QVariantList Kit::exampleCells(int only) const
{
    QVariantList list;
    for (const int cells : claudeexamples::cells(only))
        list.append(cells);
    return list;
}

QVariantList Kit::sessionStarSpokes(double width, double height) const
{
    QVariantList list;
    // The frame's corner is at (0, 0), so the spokes are in the frame's own coordinates.
    for (const QLineF &spoke : claudeexamples::sessionStarSpokes(QRectF(0, 0, width, height))) {
        list.append(QVariantMap{{QStringLiteral("x1"), spoke.x1()},
                                {QStringLiteral("y1"), spoke.y1()},
                                {QStringLiteral("x2"), spoke.x2()},
                                {QStringLiteral("y2"), spoke.y2()}});
    }
    return list;
}

int Kit::adaptiveColumns(double width, double minimum, double gap) const
{
    return deckgeometry::adaptiveColumns(width, minimum, gap);
}

QVariantMap Kit::bannerCanvas(double offeredWidth) const
{
    const auto canvas = claudeexamples::bannerCanvas(offeredWidth);
    return scaledArea(canvas.size, canvas.scale);
}

} // namespace brimtile
