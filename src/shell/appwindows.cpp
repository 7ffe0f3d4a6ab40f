#include "shell/appwindows.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QtQml/qqmlextensionplugin.h>

#include "actions/launchatlogin.h"
#include "core/appcore.h"
#include "appearance.h"
#include "approval.h"
#include "approvalwindow.h"
#include "mainwindow.h"
#include "pagemodels.h"
#include "trayicon.h"
#include "traymenu.h"
#include "updatesmodel.h"
#include "windowmodel.h"
#include "windowtoggle.h"
#include "platform/desktopsession.h"
#include "platform/linux/packagemanagerupdater.h"
#include "shell/dbustraymenu.h"
#include "shell/shelllogging.h"
#include "shell/statusnotifieritem.h"

Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

namespace brimtile {

AppWindows::AppWindows(AppCore &core, UserDefaults &defaults, Clock &clock, DesktopSession &session,
                       const QString &language, QObject *parent)
    : QObject(parent)
    , m_model(std::make_unique<WindowModel>(defaults, ClaudeCodeWatch::defaultMakeSetup(QDir::homePath())))
    , m_updater(std::make_unique<PackageManagerUpdater>())
    , m_updates(std::make_unique<UpdatesModel>(*m_updater, QString::fromLatin1(kUpdateSite)))
    , m_pages(std::make_unique<PageModels>(PageModels::Services{
          {core.server(), core.pairing(), core.actions(), core.feeds(), core.settings(), core.keepAwake(),
           core.keyPresser(), core.monitorInput(), core.monitor(), core.identity(), core.icons()},
          *m_model, clock, *core.desktop().clipboard, *core.desktop().launcher, *m_updates,
          language, QCoreApplication::applicationVersion(),
          [] { return std::make_unique<LaunchAtLogin>(); }}))
    , m_mainWindow(std::make_unique<MainWindow>(
          *m_model, core.pairing(), defaults,
          MainWindow::Options{core.icons().folder(), true, language,
                              m_pages.get(), &clock, core.desktop().heap.get(), core.desktop().colorScheme.get()}))
    , m_trayModel(std::make_unique<TrayMenu>(TrayMenu::Deck{core.server(), core.keepAwake(), core.identity()}, *core.desktop().clipboard, *m_updates))
    , m_trayIcons(std::make_unique<TrayIcons>())
    , m_toggle(std::make_unique<MainWindowToggle>(clock))
    , m_approval(std::make_unique<ApprovalModel>(core.pairing()))
    , m_approvalWindow(std::make_unique<ApprovalWindow>(
          *m_approval,
          ApprovalWindow::Options{WindowEngine::Options{std::nullopt, language, true,
                                                        core.desktop().colorScheme.get()},
                                  &clock, core.desktop().heap.get()}))
    , m_menu(std::make_unique<QMenu>())
    , m_trayScheme(std::make_unique<Appearance>(core.desktop().colorScheme.get()))
    , m_session(session)
    , m_dbusMenu(std::make_unique<DBusTrayMenu>([model = m_trayModel.get()] { return model->items(); }))
    , m_statusItem(std::make_unique<StatusNotifierItem>(
          QDBusConnection::sessionBus(),
          StatusNotifierItem::Options{QStringLiteral("brimtile"), QStringLiteral("Brimtile"), trayIconFolder()},
          *m_dbusMenu))
{
    m_trayScheme->applyEnvironment();
    connect(m_model.get(), &WindowModel::sectionChanged, this, &AppWindows::sectionChanged);

    // The app leaves when no window of it has the focus any more. Noted
    // here, with the window that had it: on X11 the focus window is already
    // gone when the application state turns inactive.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!focus) {
            const bool mainWindowIsKey = m_focusWindow && m_focusWindow == m_mainWindow->window();
            m_toggle->appWillLeave(mainWindowIsKey);
            qCDebug(lcShell) << "the app left; the main window had the focus:" << mainWindowIsKey;
        }
        m_focusWindow = focus;
        noteInFront();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppWindows::noteInFront);

    connect(m_menu.get(), &QMenu::aboutToShow, this, &AppWindows::rebuildTrayMenu);
    rebuildTrayMenu();
    connect(m_dbusMenu.get(), &DBusTrayMenu::triggered, m_trayModel.get(), &TrayMenu::trigger);
    connect(m_statusItem.get(), &StatusNotifierItem::activated, this, &AppWindows::toggleMainWindow);
    // The panel's token goes with the click that follows it to the window
    // that click brings forward.
    connect(m_statusItem.get(), &StatusNotifierItem::activationTokenProvided, this,
            [this](const QByteArray &token) { m_session.setActivationToken(token); });
    connect(m_statusItem.get(), &StatusNotifierItem::contextMenuRequested, this,
            [this](QPoint at) { m_menu->popup(at); });
    connect(m_statusItem.get(), &StatusNotifierItem::watcherPresenceChanged, this, &AppWindows::placeTrayItem);
    connect(m_trayModel.get(), &TrayMenu::keepAwakeChanged, this, &AppWindows::updateTrayIcon);
    // Panels that do not announce an opening (AboutToShow) still read the
    // status line as it stands.
    connect(m_trayModel.get(), &TrayMenu::keepAwakeChanged, m_dbusMenu.get(), &DBusTrayMenu::refresh);
    connect(&core.server(), &Server::statusChanged, m_dbusMenu.get(), &DBusTrayMenu::refresh);
    connect(m_trayModel.get(), &TrayMenu::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_trayModel.get(), &TrayMenu::settingsRequested, this, [this] { showMainWindow(); });
    connect(m_trayModel.get(), &TrayMenu::deckLinkRequested, this,
            [this] { showMainWindow(WindowSection::general); });
    connect(m_mainWindow.get(), &MainWindow::settingsRequested, this, [this] { showMainWindow(); });
    connect(m_pages.get(), &PageModels::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_trayScheme.get(), &Appearance::darkChanged, this, &AppWindows::updateTrayIcon);
    updateTrayIcon();
    placeTrayItem();
}

AppWindows::~AppWindows()
{
    // The tray items go before the menus they point at.
    m_tray.reset();
    m_statusItem.reset();
}

bool AppWindows::hasTray() const
{
    // Qt is asked about trays only while no watcher is on the bus: it
    // decides once per process whether its tray icons go over D-Bus, and
    // they must not (the app's own item is the one on the bus).
    return m_statusItem->watcherPresent() || QSystemTrayIcon::isSystemTrayAvailable();
}

void AppWindows::placeTrayItem()
{
    if (m_statusItem->watcherPresent()) {
        if (m_tray)
            qCInfo(lcShell) << "the tray item is with the panel's watcher now";
        m_tray.reset();
        return;
    }
    if (m_tray)
        return;
    // Made only while no watcher is on the bus, so that Qt's tray icon is an
    // X11 system tray's (Qt looks for a watcher when the first is made).
    qCInfo(lcShell) << "no panel's tray watcher: the tray item goes to the X11 system tray, if any";
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggleMainWindow();
    });
    updateTrayIcon();
    m_tray->show();
}

WindowSection AppWindows::section() const
{
    return m_model->section();
}

void AppWindows::showMainWindow(std::optional<WindowSection> section)
{
    if (section)
        m_model->setSection(*section);
    ++m_timesShown;
    qCInfo(lcShell).noquote() << "showing the main window on" << windowSectionName(m_model->section());
    m_mainWindow->show();
    Q_EMIT mainWindowShown();
}

void AppWindows::toggleMainWindow()
{
    QQuickWindow *window = m_mainWindow->window();
    const bool appIsActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // A minimised window is not in front, whatever had the focus.
    const bool shown = window && window->isVisible() && !(window->windowStates() & Qt::WindowMinimized);
    const auto click = m_toggle->click(window != nullptr, shown, window && window->isActive(), appIsActive);
    qCDebug(lcShell) << "a tray click; the main window exists:" << (window != nullptr) << "shown:" << shown
                     << "exposed:" << (window && window->isExposed()) << "active:" << (window && window->isActive())
                     << "the app active:" << appIsActive;
    if (click == MainWindowToggle::Click::Close && window) {
        // The panel's token was for a window to come forward; none does.
        m_session.setActivationToken({});
        window->close();
    } else
        showMainWindow();
}

void AppWindows::noteInFront()
{
    const QQuickWindow *window = m_mainWindow->window();
    const bool inFront = window && window->isActive()
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (inFront && !m_mainWindowInFront)
        qCDebug(lcShell) << "the main window is in front";
    m_mainWindowInFront = inFront;
}

void AppWindows::updateTrayIcon()
{
    const PanelTone tone = trayPanelTone(m_session.desktopNames(), m_trayScheme->isDark());
    const bool keepAwake = m_trayModel->keepAwake();
    m_statusItem->setIcon(keepAwake ? kTrayAwakeIconName : kTrayIconName, m_trayIcons->images(tone, keepAwake));
    m_statusItem->setToolTip(m_trayModel->toolTip());
    if (m_tray) {
        m_tray->setIcon(m_trayIcons->icon(tone, keepAwake));
        m_tray->setToolTip(m_trayModel->toolTip());
    }
}

void AppWindows::rebuildTrayMenu()
{
    m_menu->clear();
    for (const TrayMenuItem &item : m_trayModel->items()) {
        if (item.separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item.title);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        if (!item.shortcut.isEmpty())
            action->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
        if (item.action != TrayMenuItem::Action::None) {
            connect(action, &QAction::triggered, this,
                    [this, kind = item.action] { m_trayModel->trigger(kind); });
        }
    }
}

} // namespace brimtile
