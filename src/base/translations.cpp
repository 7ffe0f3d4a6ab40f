/*
 * Loads the translation tables from their language folders, picks a language for a list of
 * preferences and answers translation requests from one table. TranslationTables reads every
 * folder in its constructor; a Translator then takes over the table of its language. Once that
 * Translator is installed in the application, localized() reaches it through
 * QCoreApplication::translate().
 */
#include "base/translations.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "base/jsoncoding.h"

namespace brimtile {

namespace {

constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

constexpr QLatin1StringView kFolderSuffix(".lproj");

// The table in folder; empty when its file is missing or undecodable.
QHash<QString, QString> readTable(const QString &folder)
{
    QHash<QString, QString> table;
    QFile file(folder + QLatin1Char('/') + QLatin1String(Translations::kTableFileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableBytes)
        return table;
    const auto json = parseJson(file.readAll());
    if (!json || !json->is_object())
        return table;
    // Entries whose value is not a string are skipped one by one; the rest of the table stays
    // usable.
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (it.value().is_string())
            table.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return table;
}

// The part before the first hyphen in lower case: "pt-BR" gives "pt", and a tag without a hyphen
// is kept whole.
QString primaryTag(const QString &tag)
{
    return tag.section(QLatin1Char('-'), 0, 0).toLower();
}

} // namespace

QString Translations::bestLanguage(const QStringList &preferred, const QStringList &available)
{
    // Each wish goes through all three passes before the next is looked at, so a loose match for
    // an earlier wish beats an exact match for a later one: "en-US", "pt-BR" against "en", "pt-BR"
    // gives "en".
    for (const QString &wanted : preferred) {
        for (const QString &have : available) {
            if (wanted.compare(have, Qt::CaseInsensitive) == 0)
                return have;
        }
        const QString primary = primaryTag(wanted);
        // A bare language ("en") first, then any regional table of it.
        for (const QString &have : available) {
            if (have.compare(primary, Qt::CaseInsensitive) == 0)
                return have;
        }
        for (const QString &have : available) {
            if (primaryTag(have) == primary)
                return have;
        }
    }
    return QString::fromLatin1(kDevelopmentLanguage);
}

QString Translations::localized(const QString &key)
{
    return QCoreApplication::translate("brimtile", key.toUtf8().constData());
}

QLocale Translations::interfaceLocale()
{
    return QLocale(QString::fromLatin1(kInterfaceLanguage));
}

TranslationTables::TranslationTables(const QString &root)
{
    const QDir folder(root);
    const QStringList entries =
        folder.entryList({QLatin1String("*") + kFolderSuffix}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The folder name without its suffix is the key: "pt-BR.lproj" becomes "pt-BR". A folder with
    // an unusable table is still entered, which lets table() tell it from a missing one.
    for (const QString &entry : entries)
        m_tables.insert(entry.chopped(kFolderSuffix.size()), readTable(folder.filePath(entry)));
}

// The pointer refers into m_tables, so it must not outlive this object.
const QHash<QString, QString> *TranslationTables::table(const QString &language) const
{
    const auto it = m_tables.constFind(language);
    return it == m_tables.cend() ? nullptr : &*it;
}

std::optional<QString> TranslationTables::lookup(const QString &key, const QString &language) const
{
    const QHash<QString, QString> *t = table(language);
    if (!t)
        return std::nullopt;
    return t->value(key, key);
}

Translator::Translator(QString language, const TranslationTables &tables, QObject *parent)
    : QTranslator(parent)
    , m_language(std::move(language))
{
    // The translator holds its own QHash, so it does not need tables after construction.
    if (const QHash<QString, QString> *table = tables.table(m_language))
        m_table = *table;
}

QString Translator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return {};
    // A null answer lets the application fall back to the key itself.
    const QString text = m_table.value(QString::fromUtf8(sourceText));
    // An entry with an empty translation is treated like a missing one, so the key is shown rather
    // than a blank.
    return text.isEmpty() ? QString() : text;
}

} // namespace brimtile
