/*
 * Turns the .desktop files below the application folders into a sorted list, or finds a single one
 * by id. Both ways end in readDesktopApp(), which takes the keys parsed by entryKeys() and drops
 * entries that are not to be listed. The list derives ids from paths, while the lookup goes from
 * an id to candidate paths. Nothing is cached, so both read the disk anew.
 */
#include "platform/desktopappindex.h"

#include <algorithm>

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "platform/desktopapps.h"

namespace brimtile {

namespace {

// A value of a desktop entry with its escapes (\s \n \t \r \\) undone.
QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case u's': out += QLatin1Char(' '); break;
        case u'n': out += QLatin1Char('\n'); break;
        case u't': out += QLatin1Char('\t'); break;
        case u'r': out += QLatin1Char('\r'); break;
        // Covers the escaped backslash, and for an unknown escape drops only the backslash: "\;"
        // becomes ";".
        default: out += next; break;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group; nothing when unreadable.
std::optional<QHash<QString, QString>> entryKeys(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> keys;
    bool inEntry = false;
    constexpr qint64 kMaxLine = 64 * 1024;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(kMaxLine)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The next group header ends the read, so a Name or Icon in a later group, such as a
            // desktop action's, never mixes with the entry's own.
            if (inEntry)
                break;
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of duplicate keys wins.
        if (!keys.contains(key))
            keys.insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

bool isTrue(const QString &value)
{
    return value == QLatin1String("true");
}

} // namespace

std::optional<QString> desktopFileIdOf(const QString &folder, const QString &file)
{
    // The trailing slash keeps a sibling out: "/a/apps-old/x.desktop" does not start with
    // "/a/apps/".
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(file);
    if (!clean.startsWith(base) || !clean.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    QString id = clean.mid(base.size());
    id.chop(8);
    id.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (!isValidDesktopFileId(id))
        return std::nullopt;
    return id;
}

QStringList desktopEntryLocales(const QString &language)
{
    QString tag = language;
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList locales;
    if (tag.isEmpty())
        return locales;
    // Only the full tag and the bare language are tried: "zh-Hant-TW" gives "zh_Hant_TW" and "zh",
    // not "zh_Hant".
    locales << tag;
    const qsizetype underscore = tag.indexOf(QLatin1Char('_'));
    if (underscore > 0)
        locales << tag.left(underscore);
    return locales;
}

std::optional<DesktopApp> readDesktopApp(const QString &path, const QString &id, const QString &language)
{
    const auto keys = entryKeys(path);
    if (!keys)
        return std::nullopt;
    if (keys->value(QStringLiteral("Type")) != QLatin1String("Application") ||
        isTrue(keys->value(QStringLiteral("Hidden"))) || isTrue(keys->value(QStringLiteral("NoDisplay"))))
        return std::nullopt;
    QString name;
    for (const QString &locale : desktopEntryLocales(language)) {
        // A missing key and an empty translation both give an empty string, so either falls
        // through to the next locale and finally to plain Name.
        name = keys->value(QStringLiteral("Name[%1]").arg(locale));
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        name = keys->value(QStringLiteral("Name"));
    if (name.isEmpty())
        return std::nullopt;
    return DesktopApp{id, name, keys->value(QStringLiteral("Icon")), path};
}

QList<DesktopApp> installedDesktopApps(const QStringList &folders, const QString &language)
{
    QSet<QString> seen;
    QList<DesktopApp> apps;
    for (const QString &folder : folders) {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // Directory order is not fixed, and two files of one folder can share an id:
        // "kde-kate.desktop" and "kde/kate.desktop" both give "kde-kate". Sorting makes the same
        // one win on each run, here the first, as "-" sorts before "/".
        files.sort();
        for (const QString &file : files) {
            const auto id = desktopFileIdOf(folder, file);
            if (!id || seen.contains(*id))
                continue;
            // Marked before the entry is read, so one that readDesktopApp() rejects still hides
            // the same id in later folders.
            seen.insert(*id);
            if (auto app = readDesktopApp(file, *id, language))
                apps << *app;
        }
    }
    QCollator collator{QLocale(language)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const DesktopApp &a, const DesktopApp &b) {
        const int order = collator.compare(a.name, b.name);
        // Names that the collator holds equal, such as "Files" and "files", fall back to the id,
        // which is unique in the list.
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return apps;
}

std::optional<DesktopApp> installedDesktopApp(const QString &id, const QStringList &folders, const QString &language)
{
    if (const auto path = findDesktopFile(id, folders)) {
        // The file found may belong to a counterpart, so the id comes from its name: asking for
        // "com.apple.calculator" can return "org.gnome.Calculator".
        QString ownId = path->section(QLatin1Char('/'), -1);
        ownId.chop(8);
        return readDesktopApp(*path, ownId, language);
    }
    // An id of an entry one folder down ("kde-kate": kde/kate.desktop).
    if (!isValidDesktopFileId(id))
        return std::nullopt;
    QString base = id;
    if (base.endsWith(QLatin1String(".desktop")))
        base.chop(8);
    for (const QString &folder : folders) {
        // Tries each dash in turn as the folder separator: "org-kde-kate" looks for
        // "org/kde-kate.desktop", then "org-kde/kate.desktop". A leading dash ends the loop at
        // once, as the folder name would be empty. The first file that exists decides, even when
        // it turns out not to be listed.
        for (qsizetype dash = base.indexOf(QLatin1Char('-')); dash > 0; dash = base.indexOf(QLatin1Char('-'), dash + 1)) {
            const QString path = folder + QLatin1Char('/') + base.left(dash) + QLatin1Char('/') + base.mid(dash + 1) +
                                 QStringLiteral(".desktop");
            if (QFileInfo(path).isFile())
                return readDesktopApp(path, base, language);
        }
    }
    return std::nullopt;
}

} // namespace brimtile
