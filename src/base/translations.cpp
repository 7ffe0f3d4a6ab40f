#include "base/translations.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/jsoncoding.h"

namespace brimtile {

namespace {

constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

QString folderOf(const QString &language, const QString &root)
{
    return root + QLatin1Char('/') + language + QStringLiteral(".lproj");
}

std::optional<QHash<QString, QString>> readTable(const QString &language, const QString &root)
{
    // A language name never reaches outside the resource folder.
    if (language.isEmpty() || language.contains(QLatin1Char('/')) || language.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString folder = folderOf(language, root);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    QHash<QString, QString> table;
    QFile file(folder + QLatin1Char('/') + QLatin1String(Translations::kTableFileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableBytes)
        return table;
    const auto json = parseJson(file.readAll());
    if (!json || !json->is_object())
        return table;
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (it.value().is_string())
            table.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return table;
}

QString primaryTag(const QString &tag)
{
    return tag.section(QLatin1Char('-'), 0, 0).toLower();
}

} // namespace

QStringList Translations::availableLanguages(const QString &root)
{
    QStringList result;
    const QStringList entries = QDir(root).entryList({QStringLiteral("*.lproj")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    for (const QString &entry : entries)
        result.append(entry.chopped(6));
    return result;
}

std::optional<QHash<QString, QString>> Translations::table(const QString &language, const QString &root)
{
    return readTable(language, root);
}

std::optional<QString> Translations::lookup(const QString &key, const QString &language, const QString &root)
{
    const auto t = table(language, root);
    if (!t)
        return std::nullopt;
    return t->value(key, key);
}

QString Translations::bestLanguage(const QStringList &preferred, const QStringList &available)
{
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
    return QLocale(QString::fromLatin1(kInterfaceLanguage).replace(QLatin1Char('-'), QLatin1Char('_')));
}

Translator::Translator(QString language, const QString &root, QObject *parent)
    : QTranslator(parent)
    , m_language(std::move(language))
    , m_table(Translations::table(m_language, root).value_or(QHash<QString, QString>()))
{
}

QString Translator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return {};
    // A null answer lets the application fall back to the key itself.
    const QString text = m_table.value(QString::fromUtf8(sourceText));
    return text.isEmpty() ? QString() : text;
}

} // namespace brimtile
