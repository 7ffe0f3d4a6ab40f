#pragma once

#include <optional>

#include <QStringList>

namespace brimtile {

// The user's interface languages, most preferred first, as language tags
// ("pt-BR", "en-US", "en"). On Linux they come from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG (the first that is set, "C"/"POSIX" ignored), and
// otherwise from the system locale.
QStringList preferredUILanguages();

// The rule above over given variable values (for tests and callers that
// already hold the environment). systemFallback is used when no variable
// names a language.
QStringList uiLanguagesFromEnvironment(const QString &language, const QString &lcAll, const QString &lcMessages,
                                       const QString &lang, const QStringList &systemFallback);

} // namespace brimtile
