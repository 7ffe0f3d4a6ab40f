#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>

#include "platform/systemtray.h"

class QSocketNotifier;

namespace brimtile {

// The X11 system tray of the display's default screen, followed on a
// connection of its own to the X server: the owner of the screen's tray
// selection (_NET_SYSTEM_TRAY_S<n>), found at start, then followed through
// the MANAGER message a tray sends when it takes the selection and the
// destruction of its window when it goes; its colours from the
// _NET_SYSTEM_TRAY_COLORS property of that window, followed as they change.
// Every request is answered on the main thread when the X server's answer
// comes, without waiting for it.
class XcbSystemTray final : public SystemTray {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(XcbSystemTray)
public:
    // display: the X display's name (":0"); empty for $DISPLAY.
    explicit XcbSystemTray(const QByteArray &display, QObject *parent = nullptr);
    ~XcbSystemTray() override;

private:
    struct X;
    using Answered = std::function<void(void *reply, bool failed)>;

    // Sends nothing itself: remembers what to do with the answer to the
    // request of that sequence number.
    void expect(unsigned int sequence, Answered answered);
    void readX();
    void askOwner();
    void followOwner(quint32 window);
    void ownerGone();
    void readColors();
    void lost();

    std::unique_ptr<X> m_x;
    QSocketNotifier *m_notifier = nullptr;
    struct Pending {
        unsigned int sequence;
        Answered answered;
    };
    std::vector<Pending> m_pending;
    // Answers about an earlier owner are dropped.
    quint64 m_ownerRound = 0;
};

// The X11 system tray of the display Qt's platform uses, where it is X11;
// elsewhere one known not to be there.
std::unique_ptr<SystemTray> makeSystemTray();

} // namespace brimtile
