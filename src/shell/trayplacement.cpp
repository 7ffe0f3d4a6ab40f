#include "shell/trayplacement.h"

#include "base/clock.h"
#include "platform/statusitem.h"
#include "platform/systemtray.h"
#include "shell/shelllogging.h"

namespace brimtile {

TrayPlacement::TrayPlacement(StatusItem &panelItem, SystemTray &x11Tray, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_panelItem(panelItem)
    , m_x11Tray(x11Tray)
    , m_clock(clock)
{
    connect(&m_panelItem, &StatusItem::stateChanged, this, &TrayPlacement::update);
    connect(&m_x11Tray, &SystemTray::stateChanged, this, &TrayPlacement::update);
    update();
}

TrayPlacement::Place TrayPlacement::decide() const
{
    if (m_panelItem.isShown())
        return Place::PanelItem;
    // Qt's icon, once made, stays in the X11 tray until a panel shows the
    // item; it is made only once the desktop said that no service that takes
    // status items runs.
    if (m_x11Tray.isPresent()
        && (m_place == Place::X11Tray || (!m_panelItem.isAsking() && !m_panelItem.isServicePresent())))
        return Place::X11Tray;
    if (!m_panelItem.isAsking() && !m_x11Tray.isAsking())
        return Place::None;
    // Still asking: as it was, but for an X11 tray that went meanwhile.
    return m_place == Place::X11Tray ? Place::Undecided : m_place;
}

void TrayPlacement::update()
{
    Place place = decide();
    // A panel that is both kinds of tray (XFCE's) takes its watcher away a
    // moment before its X11 tray when it quits or restarts: the icon goes
    // from the panel's item to the X11 tray only once that tray stayed.
    if (place == Place::X11Tray && m_place != Place::X11Tray) {
        if (m_place == Place::PanelItem && !m_handOverPending) {
            m_handOverPending = true;
            m_clock.schedule(kHandOver, this, [this] {
                m_handOverPending = false;
                update();
            });
        }
        if (m_handOverPending)
            place = Place::Undecided;
    }
    if (place != m_place) {
        m_place = place;
        switch (place) {
        case Place::PanelItem:
            qCInfo(lcShell) << "the way in: the panel's tray item";
            break;
        case Place::X11Tray:
            qCInfo(lcShell) << "the way in: the tray icon in the X11 system tray";
            break;
        case Place::None:
            qCInfo(lcShell) << "the way in: the main window (no panel shows the tray item and no X11 system tray "
                               "holds its icon)";
            break;
        case Place::Undecided:
            break;
        }
        Q_EMIT placeChanged(place);
    }
    decideLoginStart();
}

void TrayPlacement::startAtLogin()
{
    m_login = Login::Waiting;
    m_clock.schedule(kLoginWait, this, [this] {
        if (m_login == Login::Waiting)
            m_login = Login::Extended;
        decideLoginStart();
    });
    m_clock.schedule(kLongestLoginWait, this, [this] {
        if (m_login == Login::Extended)
            m_login = Login::Over;
        decideLoginStart();
    });
    decideLoginStart();
}

void TrayPlacement::decideLoginStart()
{
    if (m_login == Login::None || m_login == Login::Decided)
        return;
    // Past the wait, only a desktop that is still being asked (a panel
    // that is about to read the item) holds the decision back, up to the
    // longest wait.
    const bool asking = m_panelItem.isAsking() || m_x11Tray.isAsking();
    if (!showsIcon() && (m_login == Login::Waiting || (m_login == Login::Extended && asking)))
        return;
    m_login = Login::Decided;
    Q_EMIT loginStartDecided(!showsIcon());
}

} // namespace brimtile
