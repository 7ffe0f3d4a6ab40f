#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace brimtile {

// The reference to a file or folder that an openFile action carries. On
// Linux the bookmark's bytes are the item's absolute path in UTF-8.
class FileBookmark final {
public:
    FileBookmark() = delete;

    struct Resolved final {
        QString path;         // the absolute path of the file or folder
        // The bookmark should be made again: its path is not in the clean
        // form that make() writes.
        bool isStale = false;
        bool operator==(const Resolved &) const = default;
    };

    // The item the bookmark points to, or nothing when the bytes are not an
    // absolute path, the item lies in a trash folder (a ".Trash" component,
    // a ".Trash-<uid>" folder or the user's XDG trash) or it is not there.
    // Resolving never changes the bookmark.
    static std::optional<Resolved> resolve(const QByteArray &bookmark);

    // The bookmark of an item, or nothing when path is not absolute.
    static std::optional<QByteArray> make(const QString &path);

    // Whether an absolute path lies inside a trash folder.
    static bool isInTrash(const QString &absolutePath);
};

} // namespace brimtile
