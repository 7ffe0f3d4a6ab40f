#pragma once

#include <QDateTime>
#include <QString>

namespace brimtile {

// How long ago (or in how long) date is, seen from now, as a short phrase in
// language (a tag such as "pt-BR" or "en"): named where the language has a
// word for it ("agora", "ontem"), else the count in the largest whole unit,
// written out in full ("há 5 minutos", "há 3 semanas", "em 2 horas").
QString relativeTime(const QDateTime &date, const QDateTime &now, const QString &language);

} // namespace brimtile
