/*
 * Turns the distance between two moments into a localized phrase. spanBetween() picks the largest
 * unit that fits at least once, with a count that is negative for the past; relativeTime() hands
 * both to ICU's formatter, which supplies the words. A formatter failure gives an empty string.
 */
#include "relativetime.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace brimtile {

namespace {

// The unit and the signed count of whole units from now to date.
struct Span {
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    qint64 count = 0;
};

Span spanBetween(const QDateTime &date, const QDateTime &now)
{
    const bool past = date <= now;
    const QDateTime from = past ? date : now;
    const QDateTime to = past ? now : date;
    const int sign = past ? -1 : 1;

    // Whole calendar years, then months, then the rest counted in seconds.
    int years = to.date().year() - from.date().year();
    // The year difference is one too high before the anniversary. From 20 November 2023 to 10
    // February 2024 it starts at 1 and drops to 0; the months then start at 3 and end at 2.
    while (years > 0 && from.addYears(years) > to)
        --years;
    if (years > 0)
        return {UDAT_REL_UNIT_YEAR, sign * years};
    const QDateTime afterYears = from;
    int months = (to.date().year() * 12 + to.date().month()) - (afterYears.date().year() * 12 + afterYears.date().month());
    while (months > 0 && afterYears.addMonths(months) > to)
        --months;
    if (months > 0)
        return {UDAT_REL_UNIT_MONTH, sign * months};

    const qint64 seconds = from.secsTo(to);
    // Days are elapsed 24-hour spans, not midnights crossed, so 23 hours ago stays in hours even
    // if that was yesterday.
    const qint64 days = seconds / 86400;
    if (days >= 7)
        return {UDAT_REL_UNIT_WEEK, sign * (days / 7)};
    if (days > 0)
        return {UDAT_REL_UNIT_DAY, sign * days};
    if (seconds >= 3600)
        return {UDAT_REL_UNIT_HOUR, sign * (seconds / 3600)};
    if (seconds >= 60)
        return {UDAT_REL_UNIT_MINUTE, sign * (seconds / 60)};
    return {UDAT_REL_UNIT_SECOND, sign * seconds};
}

} // namespace

QString relativeTime(const QDateTime &date, const QDateTime &now, const QString &language)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(language.toStdString(), status);
    // ICU calls do nothing once status holds an error, so it is cleared before going on with the
    // root locale.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        locale = icu::Locale::getRoot();
    }
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    const Span span = spanBetween(date, now);
    icu::UnicodeString text;
    formatter.format(static_cast<double>(span.count), span.unit, text, status);
    if (U_FAILURE(status))
        return {};
    // The buffer need not end in a null, so the length is passed too.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace brimtile
