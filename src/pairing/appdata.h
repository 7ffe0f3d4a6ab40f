#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "base/result.h"

namespace brimtile {

class UserDefaults;

// The app's data folder, the switch that turns file storage off for a run,
// and the one-time copy of the data of the older sandboxed release.
class AppData final {
public:
    // The file operations a move uses; tests put failures in between.
    class FileOps {
    public:
        virtual ~FileOps() = default;
        // Whether anything (file, folder or link) is at path.
        virtual bool exists(const QString &path) = 0;
        // Creates the folder with its intermediate folders.
        virtual Status createFolder(const QString &path) = 0;
        // Copies a file or a whole folder; to must not exist yet.
        virtual Status copyItem(const QString &from, const QString &to) = 0;
        // Moves a file or folder within one file system; to must not exist.
        virtual Status moveItem(const QString &from, const QString &to) = 0;
        // Removes a file or a whole folder.
        virtual Status removeItem(const QString &path) = 0;
    };

    // The real file system.
    class LocalFileOps final : public FileOps {
    public:
        bool exists(const QString &path) override;
        Status createFolder(const QString &path) override;
        Status copyItem(const QString &from, const QString &to) override;
        Status moveItem(const QString &from, const QString &to) override;
        Status removeItem(const QString &path) override;
    };

    // The result of moving the stored items.
    struct MoveOutcome {
        enum class Kind {
            Moved,        // names: what was moved, in list order
            Failed,       // message: the system's description of the error
            AlreadyThere,
            Nothing,
        };
        Kind kind = Kind::Nothing;
        QStringList names;
        QString message;

        static MoveOutcome moved(QStringList names) { return {Kind::Moved, std::move(names), {}}; }
        static MoveOutcome failed(QString message) { return {Kind::Failed, {}, std::move(message)}; }
        static MoveOutcome alreadyThere() { return {Kind::AlreadyThere, {}, {}}; }
        static MoveOutcome nothing() { return {Kind::Nothing, {}, {}}; }
        bool operator==(const MoveOutcome &) const = default;
    };

    // The stored items, in the order they are looked for and moved.
    static const QStringList &storedItemNames();

    // homeFolder: the user's home folder. dataFolder: the folder the stores
    // keep their files in, or nothing when the system has none. The first
    // works on the real file system, the second through fileOps, which must
    // outlive it.
    AppData(QString homeFolder, std::optional<QString> dataFolder);
    AppData(QString homeFolder, std::optional<QString> dataFolder, FileOps &fileOps);

    // The user's: the home folder and $XDG_DATA_HOME/Brimtile
    // (~/.local/share/Brimtile by default).
    static AppData forCurrentUser();

    // Once set, stays set: every store keeps its data in memory only.
    bool storageDisabled() const { return m_storageDisabled; }
    void disableStorage() { m_storageDisabled = true; }

    // The data folder, or nothing while storage is off or there is none.
    // Nothing is created.
    std::optional<QString> folderURL() const;
    // A file or folder inside the data folder, or nothing in the same cases.
    std::optional<QString> fileURL(const QString &name) const;

    // The older release's container: its Library folder, its preferences
    // file and its data folder.
    QString sandboxLibraryURL() const;
    QString sandboxPreferencesURL() const;
    QString sandboxDataURL() const;

    // Copies the computer id and the stored items of the older release, once.
    // A failed move turns storage off for the run.
    void migrateFromSandbox(UserDefaults &defaults);

    // Copies "computerID" of a preferences file into defaults unless that was
    // done before. Returns whether an id was copied.
    static bool migrateComputerID(const QString &fromPreferences, UserDefaults &into);

    // Copies the stored items of from into to through a staging folder beside
    // to, rolling back on failure. from is only read.
    static MoveOutcome moveItems(const QString &from, const QString &to, FileOps &fileOps);

private:
    QString m_home;
    std::optional<QString> m_dataFolder;
    std::shared_ptr<FileOps> m_fileOps;
    bool m_storageDisabled = false;
};

} // namespace brimtile
