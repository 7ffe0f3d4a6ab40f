/*
 * Low-level file helpers that report failure through a Status or an empty optional. Replacing a
 * file normally means writing a temporary one in the same folder, syncing it and renaming it over
 * the target, so readers see either the old or the new content. A file with several hard links is
 * rewritten in place instead, with its old bytes kept in memory for restoring. The system's error
 * number has to be picked up before any further call can overwrite it.
 */
#include "claude/claudefiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/tokens.h"

namespace brimtile::claudefiles {

namespace {

Error errorText(const QString &what, const QString &path, int error)
{
    return Error{Error::Kind::Io,
                 QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))), {}};
}

bool writeAllTo(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take fewer bytes than asked, so the loop moves on by what was written and
    // retries when a signal interrupts.
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data, size_t(left));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += wrote;
        left -= wrote;
    }
    return true;
}

std::optional<QByteArray> readAllFrom(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

// Rewrites the open file (every hard link sees it): the mode first, so that
// a secret never sits in a file others can read, then the bytes. When the
// writing fails half-way, what the file held is written back; a full disk
// is found before anything is written. The error number, or nothing.
std::optional<int> rewriteInPlace(int fd, const QByteArray &bytes, unsigned mode)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if ((info.st_mode & 07777) != mode && ::fchmod(fd, mode_t(mode)) != 0)
        return errno;
    // Reads from the current offset, so the descriptor must be freshly opened. It ends up at the
    // end of the file, hence the seek before writing.
    const auto previous = readAllFrom(fd);
    if (!previous)
        return errno;
    // Room for the new bytes is taken before the old ones are touched, so
    // that a full disk leaves the file as it was.
    if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return errno;
    // Truncation comes after the write and cuts off the old tail: 60 new bytes over 100 old ones
    // leave 40 to remove.
    if (::lseek(fd, 0, SEEK_SET) == 0 && writeAllTo(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0
        && ::fsync(fd) == 0)
        return std::nullopt;
    // Saved first because the restoring calls below change errno; the caller gets the original
    // failure whether or not restoring works.
    const int error = errno;
    if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && writeAllTo(fd, *previous))
        ::fsync(fd);
    return error;
}

} // namespace

std::optional<unsigned> fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return unsigned(info.st_mode & 07777);
}

unsigned defaultFileMode()
{
    // Read without changing it: other threads may be creating files.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The mask is octal: "0022" gives 0666 & ~0022 = 0644. If the line is missing or
                // does not parse, the fixed 0644 below is used.
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666u & ~mask;
            }
        }
    }
    return 0644u;
}

std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A read error part-way gives nothing instead of a truncated result; an empty file gives an
    // empty array.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

Status makeFolder(const QString &path, unsigned mode)
{
    const QFileInfo info(path);
    // An existing folder keeps its mode; only one made here gets the requested mode.
    if (info.isDir())
        return {};
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return errorText(QStringLiteral("Cannot create"), parent, errno);
    // EEXIST is let through because another process may have created the folder meanwhile; the
    // check below then makes sure it is a folder. The later chmod is needed because mkdir() cuts
    // the mode by the umask.
    if (::mkdir(QFile::encodeName(path).constData(), mode_t(mode)) != 0 && errno != EEXIST)
        return errorText(QStringLiteral("Cannot create"), path, errno);
    if (!QFileInfo(path).isDir())
        return errorText(QStringLiteral("Cannot create"), path, ENOTDIR);
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return {};
}

Status replaceFile(const QString &path, const QByteArray &bytes, unsigned mode)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat info {};
    // Renaming over one name would detach it from the other hard links, which would keep the old
    // content, so such files are rewritten in place. lstat() does not follow a symlink, so a link
    // takes the rename path.
    if (::lstat(target.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1) {
        const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return errorText(QStringLiteral("Cannot write"), path, errno);
        const auto error = rewriteInPlace(fd, bytes, mode);
        ::close(fd);
        if (error)
            return errorText(QStringLiteral("Cannot write"), path, *error);
        return {};
    }

    const QFileInfo where(path);
    QByteArray temporary;
    int fd = -1;
    // Only a name collision leads to another random name, up to eight times; other errors return
    // at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(where.absolutePath() + QStringLiteral("/.") + where.fileName()
                                      + QStringLiteral(".tmp-") + randomToken(6));
        // Created with owner access at most, so nobody else can open it before the final mode is
        // set.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode & 0600));
        if (fd < 0 && errno != EEXIST)
            return errorText(QStringLiteral("Cannot write"), path, errno);
    }
    if (fd < 0)
        return errorText(QStringLiteral("Cannot write"), path, EEXIST);
    // fchmod() sets the exact mode regardless of the umask, and the sync precedes the rename so
    // that the new name does not point to unwritten data.
    bool ok = ::fchmod(fd, mode_t(mode)) == 0 && writeAllTo(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    ::close(fd);
    // The temporary file sits in the target's folder because rename() cannot cross file systems.
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return errorText(QStringLiteral("Cannot write"), path, error);
    }
    return {};
}

} // namespace brimtile::claudefiles
