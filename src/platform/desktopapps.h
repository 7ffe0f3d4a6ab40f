#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace brimtile {

// Desktop-file ids name applications on Linux ("org.gnome.Calculator",
// with or without ".desktop"). Only [A-Za-z0-9._-]+ is an id; anything else
// names no application.
bool isValidDesktopFileId(const QString &id);

// The XDG application folders, most important first: $XDG_DATA_HOME/
// applications (default ~/.local/share), then each of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) with "/applications".
QStringList applicationFolders();

// The desktop file of the application with this id, searched only inside
// folders (a file "<id>.desktop" directly in one of them), or nothing when
// the id is not valid or no folder holds it.
// The desktop's own apps that stand in for an app id of the built-in
// buttons ("com.apple.calculator" and the like), most common first; empty for
// any other id.
QStringList counterpartDesktopFileIds(const QString &id);

// The desktop file of an app id inside the application folders: the id's own
// file, or else the first installed counterpart of a built-in button's app.
std::optional<QString> findDesktopFile(const QString &id, const QStringList &folders = applicationFolders());

} // namespace brimtile
