#pragma once

#include <chrono>

#include <QObject>

namespace brimtile {

class Clock;
class StatusItem;
class SystemTray;

// Where the app shows itself: the panel's status item while a panel shows
// it; else Qt's own icon in the X11 system tray, where there is one and no
// service that takes status items runs (Qt's icon would go to that
// service); else nowhere, and the main window is the way in. One icon at a
// time: the panel's item wins. While the desktop is still being asked (at
// start, or about a panel's service that just came) the place stays as it
// was.
//
// A login start shows no window where an icon shows the app: it waits for
// one a few seconds (a panel that starts with the autostarted apps,
// whichever kind), longer while the desktop is still being asked (a panel
// that is about to read the item), and asks for the main window only where
// none came.
class TrayPlacement final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayPlacement)
public:
    enum class Place {
        Undecided,
        PanelItem,
        X11Tray,
        None,
    };
    Q_ENUM(Place)

    // How long a login start waits for an icon to show the app, and at most
    // while the desktop is still being asked.
    static constexpr std::chrono::milliseconds kLoginWait{3000};
    static constexpr std::chrono::milliseconds kLongestLoginWait{6000};
    // How long an X11 tray must stay after the panel's item stopped being
    // shown before Qt's icon goes there.
    static constexpr std::chrono::milliseconds kHandOver{250};

    // The status item and the X11 system tray are not owned and must
    // outlive the placement; so must clock.
    TrayPlacement(StatusItem &panelItem, SystemTray &x11Tray, Clock &clock, QObject *parent = nullptr);

    Place place() const { return m_place; }
    // Whether an icon shows the app now.
    bool showsIcon() const { return m_place == Place::PanelItem || m_place == Place::X11Tray; }

    // A login start: decided at once where an icon shows the app, when one
    // comes, or at the end of the wait. Once per run.
    void startAtLogin();

Q_SIGNALS:
    void placeChanged(Place place);
    // The login start is decided: showWindow where no icon came in time.
    void loginStartDecided(bool showWindow);

private:
    enum class Login {
        None,     // not a login start
        Waiting,  // within the wait
        Extended, // past it, while the desktop is asked
        Over,     // past the longest wait
        Decided,
    };

    Place decide() const;
    void update();
    void decideLoginStart();

    StatusItem &m_panelItem;
    SystemTray &m_x11Tray;
    Clock &m_clock;
    Place m_place = Place::Undecided;
    bool m_handOverPending = false;
    Login m_login = Login::None;
};

} // namespace brimtile
