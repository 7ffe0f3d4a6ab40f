#pragma once

#include <optional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brimtile {

// The deck's icon set: one SVG file per glyph in the web app's
// "icons/material" folder, and the table that maps the names of the older
// naming scheme to glyph names. Every value is computed once, on first use,
// and then fixed for the life of the app; later calls are cheap.
class IconCatalog final {
public:
    IconCatalog() = delete;

    // The icon folder, or nothing when the resources hold no "web" folder.
    static const std::optional<QString> &folder();
    // The glyph names, sorted.
    static const QStringList &names();
    // The same names, for membership tests.
    static const QSet<QString> &nameSet();
    // Whether the folder was present and could be listed. When it could not,
    // nameSet() is empty and callers must not treat names as missing.
    static bool isListed();
    // Old name → glyph name (156 pairs).
    static const QHash<QString, QString> &aliases();
    // The glyph name of an old name, or nothing.
    static std::optional<QString> alias(const QString &oldName);

    // The listing rule, uncached: the names of the ".svg" files of folder
    // without the extension, sorted; nothing when folder is absent or cannot
    // be listed.
    static std::optional<QStringList> namesIn(const std::optional<QString> &folder);
};

} // namespace brimtile
