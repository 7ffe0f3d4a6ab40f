/*
 * Keeps one block of bytes per device id, in a file or in a hash in memory. The hash wins when
 * reading, so a successful write has to drop the device's entry there, or older bytes would hide
 * the new file.
 */
#include "actions/layoutstore.h"

#include <QFile>

#include "base/storedfile.h"
#include "base/tokens.h"

namespace brimtile {

LayoutStore::LayoutStore(std::optional<QString> folder)
    : m_folder(std::move(folder))
{
}

QString LayoutStore::filePath(const QString &deviceID) const
{
    // Hashing gives a name of fixed length in which no character of the id can act as a path
    // separator.
    return m_folder.value_or(QString()) + QLatin1Char('/') + sha256Hex(deviceID.toUtf8()) + QStringLiteral(".json");
}

bool LayoutStore::save(const QByteArray &bytes, const QString &deviceID)
{
    if (!m_folder) {
        m_memory.insert(deviceID, bytes);
        return true;
    }
    if (writeFileAtomically(filePath(deviceID), bytes)) {
        m_memory.remove(deviceID);
        return true;
    }
    m_memory.insert(deviceID, bytes);
    return false;
}

void LayoutStore::remove(const QString &deviceID)
{
    m_memory.remove(deviceID);
    if (m_folder)
        QFile::remove(filePath(deviceID));
}

std::optional<QByteArray> LayoutStore::layout(const QString &deviceID) const
{
    const auto it = m_memory.constFind(deviceID);
    if (it != m_memory.cend())
        return *it;
    if (!m_folder)
        return std::nullopt;
    QFile file(filePath(deviceID));
    // A file over 16 MiB is treated as no layout and is not loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLayoutBytes)
        return std::nullopt;
    return file.readAll();
}

} // namespace brimtile
