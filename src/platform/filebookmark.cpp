#include "platform/filebookmark.h"

#include <QDir>
#include <QFileInfo>

#include "base/xdg.h"

namespace brimtile {

namespace {

QString userTrashFolder()
{
    return xdgDataHome() + QStringLiteral("/Trash");
}

} // namespace

bool FileBookmark::isInTrash(const QString &absolutePath)
{
    const QString clean = QDir::cleanPath(absolutePath);
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".Trash") || part.startsWith(QLatin1String(".Trash-")))
            return true;
    }
    const QString trash = userTrashFolder();
    return clean == trash || clean.startsWith(trash + QLatin1Char('/'));
}

std::optional<FileBookmark::Resolved> FileBookmark::resolve(const QByteArray &bookmark)
{
    if (bookmark.isEmpty() || bookmark.contains('\0'))
        return std::nullopt;
    const QString path = QString::fromUtf8(bookmark);
    if (path.toUtf8() != bookmark || !QDir::isAbsolutePath(path))
        return std::nullopt;
    if (isInTrash(path))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // An item reached through a link (itself or one of its folders) that
    // leads into the trash counts as gone too.
    if (isInTrash(info.canonicalFilePath()))
        return std::nullopt;
    // A bookmark written in another form than make() gives ("." or ".."
    // components, doubled or trailing slashes) still works, but should be
    // made again.
    return Resolved{path, QDir::cleanPath(path) != path};
}

std::optional<QByteArray> FileBookmark::make(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return std::nullopt;
    return QDir::cleanPath(path).toUtf8();
}

} // namespace brimtile
