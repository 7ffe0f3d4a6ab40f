#pragma once

#include <optional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brimtile {

// The deck's icon set: one SVG file per glyph in the web app's
// "icons/material" folder, listed once when the catalogue is made, and the
// constant table that maps the names of the older naming scheme to glyph
// names. The app makes one and hands it to the stores that check icons;
// copies share the listing.
class IconCatalog final {
public:
    // Lists folder now; nothing (or a folder that cannot be listed) gives an
    // unlisted catalogue.
    explicit IconCatalog(std::optional<QString> folder);

    // The catalogue of the app's own "web" resource folder.
    static IconCatalog bundled();

    // The icon folder, or nothing when the resources hold no "web" folder.
    const std::optional<QString> &folder() const { return m_folder; }
    // The glyph names, sorted.
    const QStringList &names() const { return m_names; }
    // The same names, for membership tests.
    const QSet<QString> &nameSet() const { return m_set; }
    // Whether the folder was present and could be listed. When it could not,
    // nameSet() is empty and callers must not treat names as missing.
    bool isListed() const { return m_listed; }

    // Old name → glyph name (156 pairs).
    static const QHash<QString, QString> &aliases();
    // The glyph name of an old name, or nothing.
    static std::optional<QString> alias(const QString &oldName);

    // The listing rule, uncached: the names of the ".svg" files of folder
    // without the extension, sorted; nothing when folder is absent or cannot
    // be listed.
    static std::optional<QStringList> namesIn(const std::optional<QString> &folder);

private:
    std::optional<QString> m_folder;
    bool m_listed = false;
    QStringList m_names;
    QSet<QString> m_set;
};

} // namespace brimtile
