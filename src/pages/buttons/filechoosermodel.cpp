/*
 * Lists one folder at a time for choosing a file or folder, with folders first. Opening a row and
 * going up both pass through setFolder, which checks the target before replacing the path and the
 * rows inside one model reset. The rows are a snapshot, so changes on disk show only after reload
 * or another setFolder.
 */
#include "filechoosermodel.h"

#include <algorithm>

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include "editorkit.h"

namespace brimtile {

FileChooserModel::FileChooserModel(QString startFolder, QObject *parent)
    : QAbstractListModel(parent)
{
    // An empty, missing or unreadable start folder falls back to the root.
    if (!setFolder(startFolder))
        setFolder(QDir::rootPath());
}

QList<FileChooserModel::Item> FileChooserModel::listing(const QString &folder)
{
    QList<Item> items;
    // System also brings in broken links and special files. Hidden is not requested, so dot files
    // stay out.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        const bool isFolder = info.isDir();
        items.append({info.fileName(), info.absoluteFilePath(), isFolder,
                      isFolder ? QStringLiteral("folder") : EditorKit::glyphForPath(info.absoluteFilePath())});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        const int order = collator.compare(a.name, b.name);
        // Names the collator holds equal are ordered by code unit, so "A.txt" and "a.txt" keep a
        // fixed order however the disk returns them.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return items;
}

bool FileChooserModel::setFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // Refused before anything is touched, so a failed move leaves the current folder and rows in
    // place.
    if (folder.isEmpty() || !info.isDir() || !info.isReadable())
        return false;
    // Copied before the rows are replaced, since open passes a reference into m_items. Cleaning
    // also drops a trailing slash: with "/srv/docs/" folderName would find no name and goUp would
    // stay in the same folder.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    beginResetModel();
    m_folder = clean;
    m_items = listing(m_folder);
    endResetModel();
    Q_EMIT folderChanged();
    return true;
}

void FileChooserModel::reload()
{
    beginResetModel();
    m_items = listing(m_folder);
    endResetModel();
    Q_EMIT folderChanged();
}

QString FileChooserModel::folderName() const
{
    const QString name = QFileInfo(m_folder).fileName();
    // The root has no last component, so its path is shown instead.
    return name.isEmpty() ? m_folder : name;
}

bool FileChooserModel::canGoUp() const
{
    return !QDir(m_folder).isRoot();
}

bool FileChooserModel::open(int row)
{
    if (row < 0 || row >= count() || !m_items.at(row).isFolder)
        return false;
    return setFolder(m_items.at(row).path);
}

bool FileChooserModel::goUp()
{
    if (!canGoUp())
        return false;
    return setFolder(QFileInfo(m_folder).absolutePath());
}

QString FileChooserModel::pathAt(int row) const
{
    return row >= 0 && row < count() ? m_items.at(row).path : QString();
}

int FileChooserModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FileChooserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case NameRole: return item.name;
    case PathRole: return item.path;
    case IsFolderRole: return item.isFolder;
    case IconRole: return item.icon;
    default: return {};
    }
}

QHash<int, QByteArray> FileChooserModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IsFolderRole, "isFolder"}, {IconRole, "glyph"}};
}

} // namespace brimtile
