#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "actions/actionfailure.h"
#include "platform/ddcbus.h"

class QObject;

namespace brimtile {

// Switches the external display's video input over DDC/CI (VCP code 0x60,
// input select) and reads the current input. toggle() and currentInput()
// block for up to about a quarter of a second and belong on a worker
// thread; toggleAsync() runs the toggle on one and reports back on the
// caller's thread. Each whole exchange holds its bus's lock.
class MonitorInput final {
public:
    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    static constexpr quint8 kInputSelect = 0x60;
    static constexpr int kReplySize = 12;
    static constexpr int kReadAttempts = 3;

    // sleeper pauses the calling thread; the default really sleeps.
    explicit MonitorInput(std::shared_ptr<DdcDisplays> displays, Sleeper sleeper = {});

    // Whether a display with a DDC/CI channel is attached.
    bool hasExternalDisplay() const;

    // Moves the display to second when it shows first, else to first.
    ActionResult toggle(qint64 first, qint64 second);
    // The same on a worker thread; done runs on the main thread, unless
    // context is gone by then.
    void toggleAsync(qint64 first, qint64 second, QObject *context, ActionDone done);

    // The whole 16-bit value of the input select control, or nothing.
    std::optional<int> currentInput();
    // The same on a worker thread; done runs on the main thread with the
    // value, unless context is gone by then (the read itself goes on).
    void currentInputAsync(QObject *context, std::function<void(std::optional<int>)> done);

    // "HDMI 1", …, or "Entrada <n>" for inputs without a name.
    static QString name(qint64 input);

    // Packets (the bytes after the host address).
    static QByteArray appendChecksum(QByteArray packet);
    static QByteArray getPacket(quint8 vcp);
    static QByteArray setPacket(quint8 vcp, quint16 value);
    // The current value of a Get VCP reply for vcp, or nothing when the reply
    // is not a valid answer to it.
    static std::optional<quint16> parseReply(const QByteArray &reply, quint8 vcp);

    static QString noDisplayMessage();
    static QString refusedMessage();

private:
    struct Shared;
    static std::optional<quint16> readVCP(Shared &shared, DdcBus &bus, quint8 vcp);
    static bool write(Shared &shared, DdcBus &bus, const QByteArray &packet);
    static ActionResult toggle(Shared &shared, qint64 first, qint64 second);
    static std::optional<int> currentInput(Shared &shared);

    std::shared_ptr<Shared> m_shared;
};

} // namespace brimtile
