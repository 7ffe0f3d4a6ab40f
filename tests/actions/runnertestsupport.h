#pragma once

#include <optional>
#include <ostream>

#include <QString>
#include <QStringList>

#include "actions/actionfailure.h"

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace brimtile::test {

// A readable form of a result for test messages and comparisons.
inline QString describe(const ActionResult &result)
{
    if (!result)
        return QStringLiteral("ok");
    return (result->kind == ActionFailure::Kind::Unavailable ? QStringLiteral("unavailable: ")
                                                             : QStringLiteral("failed: "))
        + result->message;
}

} // namespace brimtile::test
