/*
 * Maps application ids to desktop files. applicationFolders() gives the search path from the
 * environment, and findDesktopFile() tries the id itself in those folders before its counterparts.
 * Each name is checked by isValidDesktopFileId() before it becomes part of a path, and only files
 * directly in a folder are found here, not those in subfolders.
 */
#include "platform/desktopapps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/xdg.h"

namespace brimtile {

bool isValidDesktopFileId(const QString &id)
{
    // Without a slash in the set, an id cannot name a file in another folder. \z also refuses a
    // trailing newline, which $ would let through.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9._-]+\\z"));
    if (!pattern.match(id).hasMatch())
        return false;
    // The suffix goes first, so that ".desktop" (nothing left) and "..desktop" (a single dot left)
    // are refused too.
    QString base = id;
    if (base.endsWith(QLatin1String(".desktop")))
        base.chop(8);
    // "." and ".." (and names made only of dots) are folders, not ids.
    return !base.isEmpty() && base.count(QLatin1Char('.')) != base.size();
}

QStringList applicationFolders()
{
    QStringList folders;
    folders.append(xdgDataHome() + QStringLiteral("/applications"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative entries are skipped, since they would depend on the current folder.
        if (!QDir::isAbsolutePath(dir))
            continue;
        const QString folder = QDir::cleanPath(dir + QStringLiteral("/applications"));
        // A folder named twice keeps its first, more important place.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QStringList counterpartDesktopFileIds(const QString &id)
{
    // The order in each list is the order of preference that findDesktopFile() follows.
    if (id == QLatin1String("com.apple.calculator"))
        return {QStringLiteral("org.gnome.Calculator"), QStringLiteral("gnome-calculator"), QStringLiteral("org.kde.kcalc"),
                QStringLiteral("kcalc"), QStringLiteral("io.elementary.calculator"), QStringLiteral("mate-calc"),
                QStringLiteral("galculator"), QStringLiteral("qalculate-gtk")};
    if (id == QLatin1String("com.apple.Notes"))
        return {QStringLiteral("org.gnome.gnote"), QStringLiteral("gnote"), QStringLiteral("org.kde.knotes"),
                QStringLiteral("knotes"), QStringLiteral("xpad"), QStringLiteral("org.gnome.TextEditor"),
                QStringLiteral("org.gnome.gedit"), QStringLiteral("org.xfce.mousepad"), QStringLiteral("org.kde.kwrite")};
    if (id == QLatin1String("com.apple.Music"))
        return {QStringLiteral("org.gnome.Rhythmbox3"), QStringLiteral("rhythmbox"), QStringLiteral("org.gnome.Lollypop"),
                QStringLiteral("org.kde.elisa"), QStringLiteral("io.elementary.music"), QStringLiteral("org.gnome.Music"),
                QStringLiteral("audacious"), QStringLiteral("org.kde.amarok")};
    return {};
}

namespace {

std::optional<QString> findOwnDesktopFile(const QString &id, const QStringList &folders)
{
    if (!isValidDesktopFileId(id))
        return std::nullopt;
    // Both spellings of an id lead to the same file name, without a doubled suffix.
    const QString fileName = id.endsWith(QLatin1String(".desktop")) ? id : id + QStringLiteral(".desktop");
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> findDesktopFile(const QString &id, const QStringList &folders)
{
    if (auto own = findOwnDesktopFile(id, folders))
        return own;
    // The counterpart's rank counts before the folder's: "org.gnome.Calculator" in the last folder
    // is chosen over "kcalc" in the first. Counterparts are looked up by their own file only, so
    // they never lead on to further counterparts.
    for (const QString &counterpart : counterpartDesktopFileIds(id)) {
        if (auto found = findOwnDesktopFile(counterpart, folders))
            return found;
    }
    return std::nullopt;
}

} // namespace brimtile
