/*
 * Checks the wording of relative times in Portuguese and English against a fixed "now", so the
 * results do not depend on the clock.
 */
#include <gtest/gtest.h>

#include "relativetime.h"

using namespace brimtile;

TEST(RelativeTime, NamesTheLargestWholeUnitInTheAppLanguage)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    struct Case {
        const char *language;
        QDateTime date;
        const char *expected;
    };
    // Units are cut down, not rounded: 5 minutes 59 seconds is still "há 5 minutos", and one
    // second short of a day is "há 23 horas", not "ontem".
    const Case cases[] = {
        {"pt-BR", now, "agora"},
        {"pt-BR", now.addSecs(-30), "há 30 segundos"},
        {"pt-BR", now.addSecs(-5 * 60), "há 5 minutos"},
        {"pt-BR", now.addSecs(-5 * 60 - 59), "há 5 minutos"},
        {"pt-BR", now.addSecs(-3600), "há 1 hora"},
        {"pt-BR", now.addSecs(-23 * 3600 - 3599), "há 23 horas"},
        {"pt-BR", now.addDays(-1), "ontem"},
        {"pt-BR", now.addDays(-3), "há 3 dias"},
        {"pt-BR", now.addDays(-21), "há 3 semanas"},
        {"pt-BR", now.addMonths(-2), "há 2 meses"},
        {"pt-BR", now.addYears(-3), "há 3 anos"},
        {"pt-BR", now.addSecs(2 * 3600), "em 2 horas"},
        {"en", now.addSecs(-5 * 60), "5 minutes ago"},
        {"en", now.addDays(-1), "yesterday"},
        {"en", now, "now"},
    };
    for (const Case &c : cases) {
        // The rows share one test, so the trace tells which one failed.
        SCOPED_TRACE(std::string(c.language) + " " + c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(relativeTime(c.date, now, QString::fromLatin1(c.language)).toStdString(), c.expected);
    }
}
