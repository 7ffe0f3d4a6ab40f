#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>

namespace brimtile {

// One deck layout per paired device: the exact bytes the deck sent, in
// layouts/<sha256 of the device id>.json, or in memory while storage is off.
// Main thread only.
class LayoutStore final {
public:
    // folder is the data folder's "layouts" folder, or nothing while storage is off.
    explicit LayoutStore(std::optional<QString> folder);

    const std::optional<QString> &folder() const { return m_folder; }

    // Stores the device's layout, replacing an earlier one. A write that
    // fails keeps the bytes in memory for this run, so the next read still
    // returns them. Returns whether the bytes reached the disk (always true
    // without a folder).
    bool save(const QByteArray &bytes, const QString &deviceID);
    // Deletes the device's layout; a missing one is no error.
    void remove(const QString &deviceID);
    // The device's layout, or nothing when there is none or it cannot be read.
    std::optional<QByteArray> layout(const QString &deviceID) const;

    // The file of a device: "<folder>/<sha256 hex of the id>.json".
    QString filePath(const QString &deviceID) const;

    static constexpr qint64 kMaxLayoutBytes = 16 * 1024 * 1024;

private:
    std::optional<QString> m_folder;
    QHash<QString, QByteArray> m_memory;
};

} // namespace brimtile
