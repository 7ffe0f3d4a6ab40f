#pragma once

#include <memory>
#include <mutex>

#include <QList>

#include "platform/ddcbus.h"

namespace brimtile {

// A display that answers DDC/CI like a real monitor: a Get VCP request for
// 0x60 is answered with the current input, a Set VCP request changes it.
// Switches make it silent, make it answer with an error, or refuse writes.
// Every written packet is kept. Thread-safe.
class FakeDdcMonitor final : public DdcBus {
public:
    quint16 input = 15;
    bool silent = false;          // reads fail
    bool unsupported = false;     // replies carry the error byte 0x01
    int refuseWrites = 0;         // this many next writes fail
    bool refuseSets = false;      // every Set VCP write fails
    QList<QByteArray> written;
    int reads = 0;

    bool write(const QByteArray &packet) override
    {
        std::lock_guard lock(m_state);
        written << packet;
        if (refuseWrites > 0) {
            --refuseWrites;
            return false;
        }
        if (packet.size() >= 3 && quint8(packet[1]) == 0x03) {
            if (refuseSets)
                return false;
            if (packet.size() >= 5 && quint8(packet[2]) == 0x60)
                input = quint16((quint8(packet[3]) << 8) | quint8(packet[4]));
            return true;
        }
        if (packet.size() >= 3 && quint8(packet[1]) == 0x01)
            m_requested = quint8(packet[2]);
        return true;
    }

    std::optional<QByteArray> read(int count) override
    {
        std::lock_guard lock(m_state);
        ++reads;
        if (silent)
            return std::nullopt;
        QByteArray reply(count, '\0');
        const quint8 bytes[] = {0x6E, 0x88, 0x02, quint8(unsupported ? 0x01 : 0x00), m_requested, 0x00, 0x00, 0xFF,
                                quint8(input >> 8), quint8(input & 0xFF)};
        quint8 checksum = 0x50;
        for (int i = 0; i < int(sizeof bytes) && i < count; ++i) {
            reply[i] = char(bytes[i]);
            checksum ^= bytes[i];
        }
        if (count > int(sizeof bytes))
            reply[int(sizeof bytes)] = char(checksum);
        return reply;
    }

    std::mutex &exchangeMutex() override { return m_exchange; }

    // Set VCP packets written so far.
    QList<QByteArray> setPackets()
    {
        std::lock_guard lock(m_state);
        QList<QByteArray> sets;
        for (const QByteArray &p : written)
            if (p.size() >= 2 && quint8(p[1]) == 0x03)
                sets << p;
        return sets;
    }

private:
    std::mutex m_state;
    std::mutex m_exchange;
    quint8 m_requested = 0;
};

// Hands out the fake monitor, or nothing when it is unplugged.
class FakeDdcDisplays final : public DdcDisplays {
public:
    std::shared_ptr<FakeDdcMonitor> monitor = std::make_shared<FakeDdcMonitor>();
    bool attached = true;

    std::shared_ptr<DdcBus> externalDisplay() override { return attached ? monitor : nullptr; }
};

} // namespace brimtile
