#pragma once

#include <QString>
#include <QStringList>

namespace brimtile {

// A looked-up text with its "%@" placeholders filled in order with values
// (extra values are dropped, missing ones leave their placeholder).
inline QString withArguments(QString text, const QStringList &values)
{
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

// A looked-up text with its "%lld" placeholder filled with count.
inline QString withCount(QString text, qint64 count)
{
    return text.replace(QLatin1String("%lld"), QString::number(count));
}

} // namespace brimtile
