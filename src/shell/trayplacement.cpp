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

void TrayPlacement::update()
{
    Place place = m_place;
    if (m_panelItem.isShown())
        place = Place::PanelItem;
    // Qt's icon, once made, stays in the X11 tray until a panel shows the
    // item; it is made only once the desktop said that no service that takes
    // status items runs.
    else if (m_x11Tray.isPresent()
             && (m_place == Place::X11Tray || (!m_panelItem.isAsking() && !m_panelItem.isServicePresent())))
        place = Place::X11Tray;
    else if (!m_panelItem.isAsking() && !m_x11Tray.isAsking())
        place = Place::None;
    else if (m_place == Place::X11Tray)
        place = Place::Undecided; // the X11 tray went while a watcher is asked
    if (place == m_place)
        return;
    m_place = place;
    switch (place) {
    case Place::PanelItem:
        qCInfo(lcShell) << "the way in: the panel's tray item";
        break;
    case Place::X11Tray:
        qCInfo(lcShell) << "the way in: the tray icon in the X11 system tray";
        break;
    case Place::None:
        qCInfo(lcShell) << "the way in: the main window (no panel shows the tray item and no X11 system tray holds"
                           " its icon)";
        break;
    case Place::Undecided:
        break;
    }
    Q_EMIT placeChanged(place);
    if (m_loginWaiting)
        decideLoginStart(false);
}

void TrayPlacement::startAtLogin()
{
    m_loginWaiting = true;
    decideLoginStart(false);
    if (m_loginWaiting)
        m_clock.schedule(kLoginWait, this, [this] { decideLoginStart(true); });
}

void TrayPlacement::decideLoginStart(bool waitOver)
{
    if (!m_loginWaiting || (!showsIcon() && !waitOver))
        return;
    m_loginWaiting = false;
    Q_EMIT loginStartDecided(!showsIcon());
}

} // namespace brimtile
