#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "base/result.h"

namespace brimtile::claudefiles {

// Small file helpers for the files the app writes outside its data folder.

// Writes bytes through a new temporary file in the same folder, created
// with exactly the given mode (never wider through the umask, never through
// a symbolic link), synced and renamed over path. When path is a file with
// more than one hard link, it is rewritten in place instead, so that every
// link sees the change: its mode is set first, room for the new bytes is
// reserved, and when the writing fails the bytes it held are written back.
// On failure (an Io error) the old file keeps its contents (a full disk
// included).
Status replaceFile(const QString &path, const QByteArray &bytes, unsigned mode);

// The permission bits of an existing file, or nothing.
std::optional<unsigned> fileMode(const QString &path);

// Creates a folder with the given mode (its missing parents with the default
// mode). An existing folder is fine.
Status makeFolder(const QString &path, unsigned mode);

// Reads a whole file; nothing when it cannot be read.
std::optional<QByteArray> readAll(const QString &path);

// The mode new files get from the process's umask (from 0666).
unsigned defaultFileMode();

} // namespace brimtile::claudefiles
