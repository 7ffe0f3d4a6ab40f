#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include "pages/window/traymenu.h"
#include "pages/window/windowsection.h"

class QMenu;
class QSystemTrayIcon;

namespace brimtile {

class AppCore;
class Appearance;
class ApprovalModel;
class ApprovalWindow;
class Clock;
class DesktopSession;
class MainWindow;
class MainWindowToggle;
class PageModels;
class StatusItem;
struct StatusMenuEntry;
class SystemTray;
class TrayIcons;
class TrayMenu;
class TrayPlacement;
class Updater;
class UpdatesModel;
class UserDefaults;
class WindowModel;

// The status item and the app's windows. The main window, and the QML
// engine behind it, are made on the first request to show it; the approval
// window when a pairing request first waits. The tray item names the app's
// symbolic glyph (with the keep-awake badge while keep-awake is on), with
// the folder that holds it, and gives it drawn in the panel's tone for
// panels that take pixmaps; its menu is built anew each time it opens, and
// a left click toggles the main window. Where the app shows itself is the
// tray placement's to say: the status item while a panel shows it, and else,
// on X11, a QSystemTrayIcon in the X11 system tray (drawn in the colour the
// tray asks for, or in the tone of the desktop's scheme), made while the
// placement says so: never both.
class AppWindows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppWindows)
public:
    // The product's update site, named in the updates row.
    static constexpr const char *kUpdateSite = "brimtile.app";

    // The one place that picks, from the core, the parts each window and page
    // is given (the core's clipboard and launcher among them); core, defaults
    // clock and session are not owned and must outlive the windows; the
    // status item and the X11 system tray are. language is the one the
    // windows are drawn in: the app translator's.
    AppWindows(AppCore &core, UserDefaults &defaults, Clock &clock, DesktopSession &session,
               std::unique_ptr<StatusItem> statusItem, std::unique_ptr<SystemTray> x11Tray, const QString &language,
               QObject *parent = nullptr);
    ~AppWindows() override;

    // Switches to section when one is given and differs from the current
    // page, then makes the main window if needed and brings it forward. The
    // settings command ("Ajustes…" in the tray menu, Ctrl+, in the main
    // window) and a second start of the app call it with no section.
    void showMainWindow(std::optional<WindowSection> section = std::nullopt);

    WindowSection section() const;
    int timesShown() const { return m_timesShown; }
    WindowModel &model() { return *m_model; }
    MainWindow &mainWindow() { return *m_mainWindow; }
    ApprovalWindow &approvalWindow() { return *m_approvalWindow; }
    PageModels &pages() { return *m_pages; }
    // The X11 system tray's item: there only while the placement puts the
    // icon in the X11 system tray.
    QSystemTrayIcon *trayIcon() { return m_tray.get(); }
    StatusItem &statusItem() { return *m_statusItem; }
    TrayPlacement &trayPlacement() { return *m_placement; }
    QMenu &trayMenu() { return *m_menu; }
    UpdatesModel &updates() { return *m_updates; }

    // What a left click on the tray item does: hides the main window when it
    // is in front, else shows it.
    void toggleMainWindow();

Q_SIGNALS:
    void sectionChanged();
    void mainWindowShown();

private:
    void updateTrayIcon();
    // Qt's icon while the placement puts the icon in the X11 system tray.
    void placeQtTrayIcon();
    // Notes (in the debug log) when the main window comes in front: it has
    // the keyboard focus and the app is the active one.
    void noteInFront();
    void rebuildTrayMenu();

    std::unique_ptr<WindowModel> m_model;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<UpdatesModel> m_updates;
    std::unique_ptr<PageModels> m_pages;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<TrayMenu> m_trayModel;
    std::unique_ptr<TrayIcons> m_trayIcons;
    std::unique_ptr<MainWindowToggle> m_toggle;
    std::unique_ptr<ApprovalModel> m_approval;
    std::unique_ptr<ApprovalWindow> m_approvalWindow;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    // The desktop's scheme, for the tone of the tray's pixmaps.
    std::unique_ptr<Appearance> m_trayScheme;
    DesktopSession &m_session;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<SystemTray> m_x11Tray;
    std::unique_ptr<TrayPlacement> m_placement;
    // The app's window that had the keyboard focus last.
    QPointer<QWindow> m_focusWindow;
    bool m_mainWindowInFront = false;
    int m_timesShown = 0;
};

// The tray menu's entries as the status item takes them.
QList<StatusMenuEntry> statusMenuEntries(const QList<TrayMenuItem> &items);

} // namespace brimtile
