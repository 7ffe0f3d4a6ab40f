/*
 * Replaces files atomically, and wraps that in an object that protects a damaged file and retries
 * failed saves. save() goes through writeNow(), which first moves a damaged file aside and then
 * calls writeFileAtomically(). When that fails, the bytes stay in m_pending and a timer calls
 * flush() until a write succeeds. read() and markDamaged() set m_damaged, which blocks writing
 * until the old file is out of the way, so a store has to read before it saves for this protection
 * to work.
 */
#include "base/storedfile.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "base/clock.h"
#include "base/logging.h"

namespace brimtile {

namespace {

Error ioError(QString message)
{
    return Error{Error::Kind::Io, std::move(message), {}};
}

// Some file systems report a full disk or a lost write only here.
Status syncedToDisk(QSaveFile &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return {};
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == EROFS) // a file that cannot be synced
            return {};
        return ioError(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

} // namespace

Status writeFileAtomically(const QString &path, const QByteArray &bytes,
                           std::optional<QFileDevice::Permissions> permissions)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return ioError(QStringLiteral("cannot create folder %1").arg(info.absolutePath()));
    QSaveFile file(path);
    // Unbuffered, so that a write the file system refuses (a full disk) fails
    // here. A buffered write would only fail in the flush inside commit(),
    // which Qt 6.4 does not report: it would rename the short temporary file
    // over the old one and answer success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return ioError(file.errorString());
    // Set while the temporary file is still empty, so the bytes do not sit under other permissions
    // even briefly.
    if (permissions && !file.setPermissions(*permissions)) {
        // cancelWriting() sets an error text of its own, so the real one is copied first.
        const QString message = file.errorString();
        file.cancelWriting();
        return ioError(message);
    }
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        const QString message = file.errorString();
        file.cancelWriting();
        return ioError(message);
    }
    // The data must be on disk before commit() renames the file; otherwise a crash could leave the
    // final name on incomplete contents.
    if (Status synced = syncedToDisk(file); !synced) {
        file.cancelWriting();
        return synced;
    }
    if (!file.commit())
        return ioError(file.errorString());
    return {};
}

StoredFile::StoredFile(std::optional<QString> path, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_clock(clock)
{
}

StoredFile::Contents StoredFile::read(qint64 maxBytes)
{
    if (!m_path)
        return {};
    QFile file(*m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) {
        qCWarning(lcData) << "cannot read" << *m_path << file.errorString();
        m_damaged = true;
        return {State::Unreadable, {}};
    }
    // Asks for one byte beyond the limit, so a file that grew after the size check is still
    // noticed: with maxBytes 10, an 11-byte result is Unreadable.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError) {
        qCWarning(lcData) << "cannot read" << *m_path << file.errorString();
        m_damaged = true;
        return {State::Unreadable, {}};
    }
    return {State::Loaded, std::move(bytes)};
}

void StoredFile::markDamaged()
{
    if (m_path) {
        qCWarning(lcData) << "cannot decode" << *m_path << "- it will be kept aside before it is saved over";
        m_damaged = true;
    }
}

void StoredFile::keepAsideIfDamaged()
{
    if (!m_damaged || !m_path)
        return;
    // With the old file gone there is nothing to preserve, so saving may go on.
    if (!QFileInfo::exists(*m_path)) {
        m_damaged = false;
        return;
    }
    // Two damaged files within one second get their own names.
    QString aside = *m_path + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentSecsSinceEpoch());
    // Tries the suffixes -2 to -99; if all are taken, m_damaged stays set and writeNow() refuses
    // to write.
    for (int n = 2; QFileInfo::exists(aside) && n < 100; ++n)
        aside = *m_path + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentSecsSinceEpoch())
            + QLatin1Char('-') + QString::number(n);
    if (!QFileInfo::exists(aside) && QFile::rename(*m_path, aside)) {
        qCWarning(lcData) << "kept the unreadable file aside as" << aside;
        m_damaged = false;
    } else {
        qCWarning(lcData) << "cannot keep" << *m_path << "aside";
    }
}

// Dereferences m_path without a test, so callers must check it first, as save() and flush() do.
bool StoredFile::writeNow(const QByteArray &bytes)
{
    keepAsideIfDamaged();
    if (m_damaged)
        return false; // never overwrite a file we could not keep aside
    if (const Status written = writeFileAtomically(*m_path, bytes); !written) {
        qCWarning(lcData) << "cannot save" << *m_path << written.error().message;
        return false;
    }
    return true;
}

bool StoredFile::save(const QByteArray &bytes)
{
    if (!m_path)
        return true;
    if (writeNow(bytes)) {
        m_pending.reset();
        return true;
    }
    // Replaces older pending bytes, so a retry writes the newest ones.
    m_pending = bytes;
    scheduleRetry();
    return false;
}

void StoredFile::scheduleRetry()
{
    if (m_retryScheduled)
        return;
    m_retryScheduled = true;
    m_clock.schedule(kRetry, this, [this] {
        // Cleared before flush(), because scheduleRetry() returns at once while it is set and the
        // next retry would be lost.
        m_retryScheduled = false;
        if (!flush())
            scheduleRetry();
    });
}

bool StoredFile::flush()
{
    // Nothing pending counts as success, which also ends a retry whose bytes a later save()
    // already wrote.
    if (!m_pending || !m_path)
        return true;
    if (!writeNow(*m_pending))
        return false;
    m_pending.reset();
    return true;
}

bool StoredFile::remove()
{
    // Dropped first, or a retry would recreate the removed file.
    m_pending.reset();
    if (!m_path || !QFileInfo::exists(*m_path))
        return true;
    return QFile::remove(*m_path);
}

} // namespace brimtile
