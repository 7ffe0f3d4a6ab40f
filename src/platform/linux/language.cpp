/*
 * Turns the locale environment variables into an ordered list of language tags without duplicates.
 * LANGUAGE entries come first, then the message locale, and the system's list is used only when
 * both give nothing. The work is done on plain arguments, and preferredUILanguages() merely feeds
 * in the real environment.
 */
#include "platform/language.h"

#include <QLocale>

namespace brimtile {

namespace {

// "pt_BR.UTF-8@euro" → "pt-BR"; "C", "POSIX" and empty → nothing.
QString tagFromLocaleName(QString name)
{
    name = name.trimmed();
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0)
        name.truncate(at);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return {};
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return name;
}

void appendUnique(QStringList &list, const QString &tag)
{
    if (!tag.isEmpty() && !list.contains(tag))
        list.append(tag);
}

} // namespace

QStringList uiLanguagesFromEnvironment(const QString &language, const QString &lcAll, const QString &lcMessages,
                                       const QString &lang, const QStringList &systemFallback)
{
    // The locale in force for messages: the first of LC_ALL, LC_MESSAGES, LANG.
    QString locale;
    // A blank value counts as unset: an empty LC_ALL with LANG "de_DE.UTF-8" still selects the
    // latter.
    for (const QString &value : {lcAll, lcMessages, lang}) {
        if (!value.trimmed().isEmpty()) {
            locale = value;
            break;
        }
    }
    const QString localeTag = tagFromLocaleName(locale);

    QStringList result;
    // LANGUAGE is a priority list, honoured unless the locale is "C".
    const bool cLocale = !locale.trimmed().isEmpty() && localeTag.isEmpty();
    // LANG "C.UTF-8" is set but has no tag, so LANGUAGE is skipped and the system list is used.
    // With no locale set at all, LANGUAGE still counts.
    if (!cLocale) {
        for (const QString &part : language.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            appendUnique(result, tagFromLocaleName(part));
    }
    // Duplicates are compared as whole tags: LANGUAGE "de:en" with LANG "de_DE.UTF-8" gives de,
    // en, de-DE.
    appendUnique(result, localeTag);
    if (result.isEmpty()) {
        for (const QString &tag : systemFallback)
            appendUnique(result, tagFromLocaleName(tag));
    }
    return result;
}

QStringList preferredUILanguages()
{
    return uiLanguagesFromEnvironment(qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
                                      qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"),
                                      QLocale::system().uiLanguages());
}

} // namespace brimtile
