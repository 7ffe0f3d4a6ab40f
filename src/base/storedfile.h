#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QFileDevice>
#include <QObject>
#include <QString>

#include "base/result.h"

namespace brimtile {

class Clock;

// Writes bytes to path through a temporary file that is renamed into place,
// after creating the parent folder. permissions, when given, apply to the new
// file. On failure (an Io error) the old file is untouched.
Status writeFileAtomically(const QString &path, const QByteArray &bytes,
                           std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// One JSON file of the data folder, as a store sees it.
//
// - A missing file reads as Missing: the store uses its defaults.
// - A file that is present but cannot be read, or that the store could not
//   decode (markDamaged()), is never silently overwritten: before the first
//   save over it, it is kept aside once as "<name>.unreadable-<unix time>".
// - A save that fails keeps the bytes and retries every few seconds, and at
//   flush(), until one succeeds or a newer save replaces them.
// - Without a path (storage is off) nothing is read or written.
class StoredFile final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoredFile)
public:
    enum class State {
        Missing,
        Loaded,
        Unreadable,
    };

    struct Contents {
        State state = State::Missing;
        QByteArray bytes;
    };

    // clock times the retries; it must outlive the file.
    StoredFile(std::optional<QString> path, Clock &clock, QObject *parent = nullptr);

    const std::optional<QString> &path() const { return m_path; }

    // Reads the whole file (at most maxBytes; a larger one is Unreadable).
    Contents read(qint64 maxBytes = 32 * 1024 * 1024);

    // The store found the bytes undecodable: keep them aside before saving.
    void markDamaged();

    // Saves bytes atomically. Returns whether the bytes reached the disk now;
    // on failure they are retried later.
    bool save(const QByteArray &bytes);

    // Removes the file (and forgets a pending save). Returns false when a
    // present file could not be removed.
    bool remove();

    bool hasPendingSave() const { return m_pending.has_value(); }

    // Tries a pending save once more, now. Returns false while it still fails.
    bool flush();

    // How long a failed save waits before it is tried again.
    static constexpr std::chrono::milliseconds kRetry{3000};

private:
    bool writeNow(const QByteArray &bytes);
    void keepAsideIfDamaged();
    void scheduleRetry();

    std::optional<QString> m_path;
    Clock &m_clock;
    bool m_damaged = false;
    std::optional<QByteArray> m_pending;
    bool m_retryScheduled = false;
};

} // namespace brimtile
