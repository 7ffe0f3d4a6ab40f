#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace brimtile {

// One installed application, as its desktop entry describes it.
struct DesktopApp final {
    QString id;   // the desktop-file id without ".desktop" ("org.gnome.Calculator")
    QString name; // Name, in the language asked for where the entry has it
    QString icon; // Icon: a theme icon name or an absolute path; may be empty
    QString path; // the desktop file
    bool operator==(const DesktopApp &) const = default;
};

// The desktop-file id of a file below an application folder: its relative
// path with "/" turned into "-" and ".desktop" dropped ("kde/kate.desktop"
// → "kde-kate"), or nothing when the file is not below the folder or is no
// desktop file.
std::optional<QString> desktopFileIdOf(const QString &folder, const QString &file);

// The locale keys to try for a language tag, most specific first:
// "pt-BR" → "pt_BR", "pt".
QStringList desktopEntryLocales(const QString &language);

// The application that a desktop file describes, or nothing when it is no
// application to list: not of Type Application, Hidden or NoDisplay true,
// without a Name, or unreadable. The name is Name[<locale>] for the first
// of desktopEntryLocales(language) the entry has, else Name.
std::optional<DesktopApp> readDesktopApp(const QString &path, const QString &id, const QString &language);

// Every listed application in the folders (most important first; an id in
// an earlier folder hides the same id later, a Hidden entry included),
// sorted by name, case and accents aside, then by id.
QList<DesktopApp> installedDesktopApps(const QStringList &folders, const QString &language);

// The listed application with this id (its own desktop file, one folder
// down for an id with a "-", or the installed counterpart of a built-in
// button's app), or nothing.
std::optional<DesktopApp> installedDesktopApp(const QString &id, const QStringList &folders, const QString &language);

} // namespace brimtile
