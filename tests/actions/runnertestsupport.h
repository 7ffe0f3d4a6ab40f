#pragma once

#include <optional>
#include <ostream>

#include <QString>
#include <QStringList>

#include "actions/actionfailure.h"
#include "platform/language.h"

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace brimtile::test {

// The runner's texts are checked in the app's own language.
inline void usePortuguese()
{
    setPreferredUILanguagesForTesting(QStringList{QStringLiteral("pt-BR")});
}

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
