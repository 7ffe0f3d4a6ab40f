#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>

namespace brimtile {

// The DDC/CI channel of one display: I2C chip address 0x37, with the host
// address 0x51 as the first byte of every write. Calls block; they belong
// on a worker thread.
class DdcBus {
public:
    virtual ~DdcBus() = default;

    // Writes one packet (the bytes after the host address). False when the
    // display did not take it.
    virtual bool write(const QByteArray &packet) = 0;
    // Reads count bytes; nothing on a bus error.
    virtual std::optional<QByteArray> read(int count) = 0;
    // Held around each whole exchange (request, pauses and reply), so that
    // two exchanges on the same bus never interleave. One per bus, shared
    // by every handle of that bus.
    virtual std::mutex &exchangeMutex() = 0;
};

// Finds the DDC/CI channel of the first external display.
class DdcDisplays {
public:
    virtual ~DdcDisplays() = default;

    // Nothing when no external display with a DDC channel is attached or the
    // channel cannot be opened. Safe to call from any thread.
    virtual std::shared_ptr<DdcBus> externalDisplay() = 0;
};

} // namespace brimtile
