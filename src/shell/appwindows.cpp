#include "shell/appwindows.h"

#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QtQml/qqmlextensionplugin.h>

#include "actions/launchatlogin.h"
#include "core/appcore.h"
#include "pages/general/updatesmodel.h"
#include "pages/kit/appearance.h"
#include "pages/window/approval.h"
#include "pages/window/approvalwindow.h"
#include "pages/window/mainwindow.h"
#include "pages/window/pagemodels.h"
#include "pages/window/trayicon.h"
#include "pages/window/traymenu.h"
#include "pages/window/windowmodel.h"
#include "pages/window/windowtoggle.h"
#include "platform/desktopsession.h"
#include "platform/linux/packagemanagerupdater.h"
#include "platform/statusitem.h"
#include "platform/systemtray.h"
#include "shell/shelllogging.h"
#include "shell/trayplacement.h"

Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

namespace brimtile {

QList<StatusMenuEntry> statusMenuEntries(const QList<TrayMenuItem> &items)
{
    QList<StatusMenuEntry> entries;
    entries.reserve(items.size());
    for (const TrayMenuItem &item : items)
        entries.append({item.separator, item.title, item.enabled, item.checkable, item.checked, int(item.action),
                        item.shortcut});
    return entries;
}

AppWindows::AppWindows(AppCore &core, UserDefaults &defaults, Clock &clock, DesktopSession &session,
                       std::unique_ptr<StatusItem> statusItem, std::unique_ptr<SystemTray> x11Tray,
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
                              m_pages.get(), &clock, core.desktop().heap.get(), core.desktop().colorScheme.get(),
                              &session}))
    , m_trayModel(std::make_unique<TrayMenu>(TrayMenu::Deck{core.server(), core.keepAwake(), core.identity()}, *core.desktop().clipboard, *m_updates))
    , m_trayIcons(std::make_unique<TrayIcons>())
    , m_toggle(std::make_unique<MainWindowToggle>(clock))
    , m_approval(std::make_unique<ApprovalModel>(core.pairing()))
    , m_approvalWindow(std::make_unique<ApprovalWindow>(
          *m_approval,
          ApprovalWindow::Options{WindowEngine::Options{std::nullopt, language, true,
                                                        core.desktop().colorScheme.get()},
                                  &clock, core.desktop().heap.get(), &session}))
    , m_menu(std::make_unique<QMenu>())
    , m_trayScheme(std::make_unique<Appearance>(core.desktop().colorScheme.get()))
    , m_session(session)
    , m_statusItem(std::move(statusItem))
    , m_x11Tray(std::move(x11Tray))
    , m_placement(std::make_unique<TrayPlacement>(*m_statusItem, *m_x11Tray, clock))
{
    m_statusItem->setMenu([model = m_trayModel.get()] { return statusMenuEntries(model->items()); });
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
    connect(m_statusItem.get(), &StatusItem::menuCommandTriggered, m_trayModel.get(),
            [model = m_trayModel.get()](int command) { model->trigger(TrayMenuItem::Action(command)); });
    connect(m_statusItem.get(), &StatusItem::activated, this, &AppWindows::toggleMainWindow);
    // The panel's token goes with the click that follows it to the window
    // that click brings forward. A middle click brings nothing forward: the
    // token it came with is dropped, so that no later window spends it.
    connect(m_statusItem.get(), &StatusItem::activationTokenProvided, this,
            [this](const QByteArray &token) { m_session.setActivationToken(token); });
    connect(m_statusItem.get(), &StatusItem::secondaryActivated, this, [this] {
        qCDebug(lcShell) << "a middle click on the tray item: nothing to bring forward";
        m_session.setActivationToken({});
    });
    connect(m_statusItem.get(), &StatusItem::contextMenuRequested, this, [this](QPoint at) { m_menu->popup(at); });
    connect(m_placement.get(), &TrayPlacement::placeChanged, this, &AppWindows::placeQtTrayIcon);
    connect(m_x11Tray.get(), &SystemTray::stateChanged, this, &AppWindows::updateTrayIcon);
    connect(m_trayModel.get(), &TrayMenu::keepAwakeChanged, this, &AppWindows::updateTrayIcon);
    // Panels that do not announce an opening (AboutToShow) still read the
    // status line as it stands.
    connect(m_trayModel.get(), &TrayMenu::keepAwakeChanged, m_statusItem.get(), &StatusItem::refreshMenu);
    connect(&core.server(), &Server::statusChanged, m_statusItem.get(), &StatusItem::refreshMenu);
    connect(m_trayModel.get(), &TrayMenu::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_trayModel.get(), &TrayMenu::settingsRequested, this, [this] { showMainWindow(); });
    connect(m_trayModel.get(), &TrayMenu::deckLinkRequested, this,
            [this] { showMainWindow(WindowSection::general); });
    connect(m_mainWindow.get(), &MainWindow::settingsRequested, this, [this] { showMainWindow(); });
    connect(m_pages.get(), &PageModels::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_trayScheme.get(), &Appearance::darkChanged, this, &AppWindows::updateTrayIcon);
    updateTrayIcon();
    placeQtTrayIcon();
}

AppWindows::~AppWindows()
{
    // The tray items go before the menus they point at, and the placement
    // before what it reads.
    m_placement.reset();
    m_tray.reset();
    m_statusItem.reset();
}

void AppWindows::placeQtTrayIcon()
{
    if (m_placement->place() != TrayPlacement::Place::X11Tray) {
        m_tray.reset();
        return;
    }
    if (m_tray)
        return;
    // Qt decides once per process, when its first tray icon is made, whether
    // its icons go over D-Bus (when a panel's watcher is there) or to the
    // X11 system tray; the placement asks for it only while no watcher
    // runs. (One that comes in the moment between the placement's answer and
    // Qt's own look would have Qt's icon go to it; the status item is then
    // shown as well, and Qt's icon goes.)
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
    const std::optional<qint64> since = m_toggle->msSinceLeftInFront();
    qCDebug(lcShell).nospace() << "a tray click; the main window exists: " << (window != nullptr)
                               << ", shown: " << shown << ", exposed: " << (window && window->isExposed())
                               << ", active: " << (window && window->isActive()) << ", the app active: " << appIsActive
                               << ", ms since the app left with it in front: " << (since ? *since : -1);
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
        // In the colour the X11 tray asks its icons to be drawn in, where it
        // says one.
        const std::optional<quint32> asked = m_x11Tray->foreground();
        m_tray->setIcon(m_trayIcons->icon(asked ? QColor::fromRgba(*asked) : trayGlyphColor(tone), keepAwake));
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
