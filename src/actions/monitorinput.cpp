/*
 * Toggles a monitor between two inputs, and reads the one it shows, by exchanging DDC/CI packets
 * over the bus that DdcDisplays hands out. The private static functions do the work on a Shared
 * state; the public methods run them in place or on the global thread pool. A toggle holds the
 * bus's exchange lock from its read to its write, and remembers the input it sent for the times
 * when a later read gets no usable answer.
 */
#include "actions/monitorinput.h"

#include <mutex>
#include <thread>

#include <QObject>
#include <QThreadPool>

#include "base/offmainthread.h"
#include "base/translations.h"

namespace brimtile {

using namespace std::chrono_literals;

// Held by shared_ptr, so that a job still on the pool keeps this state alive after its
// MonitorInput is gone. lastMutex guards lastChosen alone.
struct MonitorInput::Shared {
    std::shared_ptr<DdcDisplays> displays;
    Sleeper sleeper;
    mutable std::mutex lastMutex;
    std::optional<int> lastChosen;

    void sleep(std::chrono::milliseconds duration) const { sleeper(duration); }
};

QString MonitorInput::noDisplayMessage()
{
    return Translations::localized(
        QStringLiteral("Nenhum monitor externo que aceite a troca de entrada está ligado ao Mac."));
}

QString MonitorInput::refusedMessage()
{
    return Translations::localized(QStringLiteral("O monitor não aceitou a troca de entrada."));
}

MonitorInput::MonitorInput(std::shared_ptr<DdcDisplays> displays, Sleeper sleeper)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->displays = std::move(displays);
    // Calling an empty std::function throws, so an empty sleeper is replaced here and sleep() can
    // call it unchecked.
    m_shared->sleeper = sleeper ? std::move(sleeper) : Sleeper([](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    });
}

bool MonitorInput::hasExternalDisplay() const
{
    return m_shared->displays && m_shared->displays->externalDisplay() != nullptr;
}

QString MonitorInput::name(qint64 input)
{
    switch (input) {
    case 15:
        return QStringLiteral("DisplayPort 1");
    case 16:
        return QStringLiteral("DisplayPort 2");
    case 17:
        return QStringLiteral("HDMI 1");
    case 18:
        return QStringLiteral("HDMI 2");
    case 27:
        return QStringLiteral("USB-C");
    case 3:
        return QStringLiteral("DVI 1");
    case 4:
        return QStringLiteral("DVI 2");
    case 1:
        return QStringLiteral("VGA");
    default:
        // The placeholder is filled after translation, so a translated text has to keep %lld: 5
        // gives "Entrada 5" in Portuguese.
        return Translations::localized(QStringLiteral("Entrada %lld")).replace(QStringLiteral("%lld"), QString::number(input));
    }
}

QByteArray MonitorInput::appendChecksum(QByteArray packet)
{
    // The two address bytes count in the checksum although the packet does not hold them, so the
    // XOR starts from 0x3F. For the packet 82 01 60 it runs 3F, BD, BC, DC, and DC is appended.
    quint8 checksum = 0x6E ^ 0x51;
    for (const char byte : std::as_const(packet))
        checksum ^= quint8(byte);
    packet.append(char(checksum));
    return packet;
}

QByteArray MonitorInput::getPacket(quint8 vcp)
{
    return appendChecksum(QByteArray::fromRawData("\x82\x01", 2) + char(vcp));
}

QByteArray MonitorInput::setPacket(quint8 vcp, quint16 value)
{
    QByteArray packet;
    // 0x84 is 0x80 plus the four bytes before the checksum: 0x03, the code, and the value with its
    // high byte first. Code 0x60 with 17 gives 84 03 60 00 11 and the checksum C9.
    packet.append(char(0x84));
    packet.append(char(0x03));
    packet.append(char(vcp));
    packet.append(char(value >> 8));
    packet.append(char(value & 0xFF));
    return appendChecksum(packet);
}

std::optional<quint16> MonitorInput::parseReply(const QByteArray &reply, quint8 vcp)
{
    // Zero-filled to the full size, so that a short reply fails the checks.
    QByteArray bytes = reply.left(kReplySize);
    bytes.append(QByteArray(kReplySize - bytes.size(), '\0'));
    if (quint8(bytes[2]) != 0x02 || quint8(bytes[3]) != 0x00 || quint8(bytes[4]) != vcp)
        return std::nullopt;
    // Bytes 8 and 9 are the current value, high byte first: 00 11 gives 17.
    return quint16((quint8(bytes[8]) << 8) | quint8(bytes[9]));
}

std::optional<quint16> MonitorInput::readVCP(Shared &shared, DdcBus &bus, quint8 vcp)
{
    const QByteArray request = getPacket(vcp);
    // The request goes out twice and one accepted write is enough. A whole attempt sleeps 10 + 10
    // + 50 + 20 = 90 ms, so three unusable replies cost 270 ms of pauses before nothing is
    // returned.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        shared.sleep(10ms);
        const bool firstWrite = bus.write(request);
        shared.sleep(10ms);
        const bool secondWrite = bus.write(request);
        if (!firstWrite && !secondWrite)
            continue;
        shared.sleep(50ms);
        const auto reply = bus.read(kReplySize);
        if (!reply)
            continue;
        if (const auto value = parseReply(*reply, vcp))
            return value;
        shared.sleep(20ms);
    }
    return std::nullopt;
}

bool MonitorInput::write(Shared &shared, DdcBus &bus, const QByteArray &packet)
{
    shared.sleep(10ms);
    const bool first = bus.write(packet);
    shared.sleep(10ms);
    const bool second = bus.write(packet);
    return first || second;
}

ActionResult MonitorInput::toggle(Shared &shared, qint64 first, qint64 second)
{
    const std::shared_ptr<DdcBus> bus = shared.displays ? shared.displays->externalDisplay() : nullptr;
    if (!bus)
        return ActionFailure::unavailable(noDisplayMessage());
    // An input value has 16 bits; anything else cannot be sent.
    if (first < 0 || first > 0xFFFF || second < 0 || second > 0xFFFF)
        return ActionFailure::failed(refusedMessage());

    // Held through the read and the write, so that a second toggle on this bus reads the input
    // only after the first has sent its own.
    std::lock_guard exchange(bus->exchangeMutex());
    qint64 current = first;
    if (const auto value = readVCP(shared, *bus, kInputSelect)) {
        // The low byte alone is compared: a reading of 0x0F11 counts as 17.
        current = *value & 0xFF;
    } else {
        // Without a reading the last input sent stands in. Before any successful toggle that is
        // missing too, so first is assumed and the display goes to second.
        std::lock_guard lock(shared.lastMutex);
        if (shared.lastChosen)
            current = *shared.lastChosen;
    }
    // With first 17 and second 18, a current 17 gives 18, while 18 or an unrelated 15 gives 17.
    const qint64 target = current == first ? second : first;
    if (!write(shared, *bus, setPacket(kInputSelect, quint16(target))))
        return ActionFailure::failed(refusedMessage());
    std::lock_guard lock(shared.lastMutex);
    // Recorded only after an accepted write, so a refused toggle leaves the fallback as it was.
    shared.lastChosen = int(target);
    return std::nullopt;
}

ActionResult MonitorInput::toggle(qint64 first, qint64 second)
{
    return toggle(*m_shared, first, second);
}

void MonitorInput::toggleAsync(qint64 first, qint64 second, QObject *context, ActionDone done)
{
    runOffMainThread(
        *QThreadPool::globalInstance(), context,
        [shared = m_shared, first, second] { return toggle(*shared, first, second); }, std::move(done));
}

std::optional<int> MonitorInput::currentInput(Shared &shared)
{
    const std::shared_ptr<DdcBus> bus = shared.displays ? shared.displays->externalDisplay() : nullptr;
    if (!bus)
        return std::nullopt;
    // Unlike toggle(), a failed read is reported as nothing, without falling back to lastChosen.
    std::lock_guard exchange(bus->exchangeMutex());
    if (const auto value = readVCP(shared, *bus, kInputSelect))
        return int(*value);
    return std::nullopt;
}

std::optional<int> MonitorInput::currentInput()
{
    return currentInput(*m_shared);
}

void MonitorInput::currentInputAsync(QObject *context, std::function<void(std::optional<int>)> done)
{
    runOffMainThread(
        *QThreadPool::globalInstance(), context, [shared = m_shared] { return currentInput(*shared); }, std::move(done));
}

} // namespace brimtile
