/*
 * Works out where the stores keep their files and brings the data of the older sandboxed release
 * over into that folder. migrateFromSandbox() copies the computer id between preferences first and
 * then has moveItems() copy the files. moveItems() reaches the disk through FileOps alone, so the
 * same steps run on the real file system or on a substitute. A failed move sets the storage
 * switch, after which folderURL() and fileURL() give nothing; a path fetched before the migration
 * does not reflect that.
 */
#include "pairing/appdata.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "base/xdg.h"
#include "base/propertylist.h"
#include "platform/userdefaults.h"
#include "base/logging.h"

namespace brimtile {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

Status report(const std::error_code &ec, const QString &path)
{
    if (!ec)
        return {};
    return Error{Error::Kind::Io, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(ec.message().c_str()))};
}

} // namespace

bool AppData::LocalFileOps::exists(const QString &path)
{
    std::error_code ec;
    // symlink_status() does not follow links, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(toPath(path), ec));
}

Status AppData::LocalFileOps::createFolder(const QString &path)
{
    std::error_code ec;
    fs::create_directories(toPath(path), ec);
    // Success means that a folder really stands at path: a plain file there becomes
    // not_a_directory even when create_directories() gave no error. The second !ec keeps an error
    // of is_directory() itself from being overwritten.
    if (!ec && !fs::is_directory(toPath(path), ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    return report(ec, path);
}

Status AppData::LocalFileOps::copyItem(const QString &from, const QString &to)
{
    std::error_code ec;
    // Needed because a recursive fs::copy() onto an existing folder would merge the two instead of
    // failing.
    if (exists(to))
        ec = std::make_error_code(std::errc::file_exists);
    else
        fs::copy(toPath(from), toPath(to), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return report(ec, to);
}

Status AppData::LocalFileOps::moveItem(const QString &from, const QString &to)
{
    std::error_code ec;
    // Needed because fs::rename() silently replaces an existing file.
    if (exists(to))
        ec = std::make_error_code(std::errc::file_exists);
    else
        fs::rename(toPath(from), toPath(to), ec);
    return report(ec, to);
}

Status AppData::LocalFileOps::removeItem(const QString &path)
{
    std::error_code ec;
    // A path with nothing at it is no error for remove_all(), so removing twice succeeds.
    fs::remove_all(toPath(path), ec);
    return report(ec, path);
}

const QStringList &AppData::storedItemNames()
{
    // moveItems() looks for these names and no others, so an item missing from this list is left
    // behind in the old container.
    static const QStringList names = {
        QStringLiteral("actions.json"),
        QStringLiteral("devices.json"),
        QStringLiteral("feeds.json"),
        QStringLiteral("settings.json"),
        QStringLiteral("layouts"),
    };
    return names;
}

AppData::AppData(QString homeFolder, std::optional<QString> dataFolder)
    : m_home(std::move(homeFolder))
    , m_dataFolder(std::move(dataFolder))
    , m_fileOps(std::make_shared<LocalFileOps>())
{
    // Strips a trailing slash, among other things, so that fileURL() can join with exactly one:
    // "/d/Brimtile/" and "settings.json" give "/d/Brimtile/settings.json".
    if (m_dataFolder)
        m_dataFolder = QDir::cleanPath(*m_dataFolder);
}

// The caller keeps fileOps alive: it is borrowed, never deleted here.
AppData::AppData(QString homeFolder, std::optional<QString> dataFolder, FileOps &fileOps)
    : m_home(std::move(homeFolder))
    , m_dataFolder(std::move(dataFolder))
    , m_fileOps(&fileOps, [](FileOps *) {})
{
    if (m_dataFolder)
        m_dataFolder = QDir::cleanPath(*m_dataFolder);
}

AppData AppData::forCurrentUser()
{
    return AppData(QDir::homePath(), xdgDataHome() + QStringLiteral("/Brimtile"));
}

std::optional<QString> AppData::folderURL() const
{
    if (m_storageDisabled)
        return std::nullopt;
    return m_dataFolder;
}

std::optional<QString> AppData::fileURL(const QString &name) const
{
    const auto folder = folderURL();
    if (!folder)
        return std::nullopt;
    return *folder + QLatin1Char('/') + name;
}

QString AppData::sandboxLibraryURL() const
{
    return m_home + QStringLiteral("/Library/Containers/marlo.brimtile/Data/Library");
}

QString AppData::sandboxPreferencesURL() const
{
    return sandboxLibraryURL() + QStringLiteral("/Preferences/marlo.brimtile.plist");
}

QString AppData::sandboxDataURL() const
{
    return sandboxLibraryURL() + QStringLiteral("/Application Support");
}

void AppData::migrateFromSandbox(UserDefaults &defaults)
{
    if (migrateComputerID(sandboxPreferencesURL(), defaults))
        qCInfo(lcData) << "Trazido o identificador do Mac da versão com sandbox";

    // The id above lives in the preferences and is copied even when there is no data folder.
    const auto folder = folderURL();
    if (!folder)
        return;

    const MoveOutcome outcome = moveItems(sandboxDataURL(), *folder, *m_fileOps);
    switch (outcome.kind) {
    case MoveOutcome::Kind::Moved:
        qCInfo(lcData).noquote() << QStringLiteral("Trazidos da versão com sandbox: %1").arg(outcome.names.join(QStringLiteral(", ")));
        break;
    case MoveOutcome::Kind::Failed:
        // Stores that wrote to the folder now would make the next run find their files there and
        // end as AlreadyThere, so the old data would stay behind for good.
        disableStorage();
        qCCritical(lcData).noquote() << QStringLiteral("Não deu para trazer os dados da versão com sandbox: %1").arg(outcome.message);
        break;
    case MoveOutcome::Kind::AlreadyThere:
    case MoveOutcome::Kind::Nothing:
        break;
    }
}

bool AppData::migrateComputerID(const QString &fromPreferences, UserDefaults &into)
{
    // The flag marks the copy as done, not the presence of an id: an id already in into is
    // overwritten by the older release's one. A missing or empty old id leaves the flag unset, so
    // the next run looks again.
    if (into.boolean(UserDefaults::kComputerIDFromSandbox))
        return false;
    const auto id = propertyListFileString(fromPreferences, UserDefaults::kComputerID);
    if (!id || id->isEmpty())
        return false;
    into.setString(UserDefaults::kComputerID, *id);
    into.setBoolean(UserDefaults::kComputerIDFromSandbox, true);
    return true;
}

AppData::MoveOutcome AppData::moveItems(const QString &from, const QString &to, FileOps &fileOps)
{
    const QString source = QDir::cleanPath(from);
    const QString target = QDir::cleanPath(to);

    // A single stored item in the target is enough to leave everything as it is, so old files are
    // not mixed into newer data.
    for (const QString &name : storedItemNames()) {
        if (fileOps.exists(target + QLatin1Char('/') + name))
            return MoveOutcome::alreadyThere();
    }

    QStringList names;
    for (const QString &name : storedItemNames()) {
        if (fileOps.exists(source + QLatin1Char('/') + name))
            names.append(name);
    }
    if (names.isEmpty())
        return MoveOutcome::nothing();

    // Staging sits beside the target because moveItem() works within one file system. For
    // "/d/Brimtile" it is "/d/.Brimtile-trazendo-" plus a UUID, which keeps it apart from a folder
    // left by an interrupted run.
    const QFileInfo targetInfo(target);
    const QString staging = targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
        + QStringLiteral("-trazendo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    QString error;
    const auto step = [&error](const Status &status) {
        if (!status)
            error = status.error().message;
        return status.ok();
    };
    // Every copy is finished before the first item enters the target, so the slow part, and the
    // one likeliest to run out of space, happens out of sight. The first failed step ends the
    // sequence, and its message is the one reported.
    const bool done = [&] {
        if (!step(fileOps.createFolder(staging)))
            return false;
        for (const QString &name : names) {
            if (!step(fileOps.copyItem(source + QLatin1Char('/') + name, staging + QLatin1Char('/') + name)))
                return false;
        }
        if (!step(fileOps.createFolder(target)))
            return false;
        for (const QString &name : names) {
            if (!step(fileOps.moveItem(staging + QLatin1Char('/') + name, target + QLatin1Char('/') + name)))
                return false;
        }
        return true;
    }();

    if (done) {
        (void)fileOps.removeItem(staging);
        return MoveOutcome::moved(names);
    }

    // Roll back: take out of the target what this move put there.
    for (const QString &name : names) {
        // An item that has left staging for the target is taken out again. If actions.json was
        // moved and feeds.json then failed, actions.json is removed here, while feeds.json, still
        // in staging, goes with that folder. The source still holds both.
        if (fileOps.exists(target + QLatin1Char('/') + name) && !fileOps.exists(staging + QLatin1Char('/') + name))
            (void)fileOps.removeItem(target + QLatin1Char('/') + name);
    }
    (void)fileOps.removeItem(staging);
    return MoveOutcome::failed(error);
}

} // namespace brimtile
