#include "shell/appdelegate.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

#include "actions/actionstore.h"
#include "actions/launchatlogin.h"
#include "base/translations.h"
#include "claude/claudeagents.h"
#include "claude/claudecodesetup.h"
#include "claude/claudeconnectsheet.h"
#include "base/clock.h"
#include "platform/desktopservices.h"
#include "platform/desktopsession.h"
#include "platform/hostnames.h"
#include "platform/language.h"
#include "platform/linux/dnssdpublisher.h"
#include "platform/linux/settingsuserdefaults.h"
#include "base/resources.h"
#include "platform/systemreaders.h"
#include "core/appcore.h"
#include "pairing/appdata.h"
#include "pairing/computeridentity.h"
#include "platform/networklink.h"
#include "platform/statusitem.h"
#include "pages/general/updatesmodel.h"
#include "pages/window/trayicon.h"
#include "platform/linux/xcbsystemtray.h"
#include "shell/appwindows.h"
#include "shell/shelllogging.h"
#include "shell/trayplacement.h"

namespace brimtile {

namespace {

// The ports tried after the first one.
constexpr quint16 kPortSpan = 20;

} // namespace

AppDelegate::StartInfo AppDelegate::StartInfo::fromEnvironment()
{
    StartInfo info;
    info.loginStart = LaunchAtLogin::isLoginStart();
    // The marker is for this start only: apps that deck buttons open, and a
    // Brimtile started again from one of them, must not inherit it.
    qunsetenv(LaunchAtLogin::kLoginStartVariable);
    bool ok = false;
    const uint first = qEnvironmentVariable("BRIMTILE_FIRST_PORT").toUInt(&ok);
    if (ok && first >= 1 && first <= 65535 - kPortSpan)
        info.firstPort = static_cast<quint16>(first);
    return info;
}

bool AppDelegate::StartInfo::platformHasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

AppDelegate::AppDelegate(StartInfo start, DesktopSession &session, QObject *parent)
    : QObject(parent)
    , m_start(start)
    , m_session(session)
{
    m_translations = std::make_unique<const TranslationTables>(resourcesDir());
    // Every text the app shows or answers is in the interface's language;
    // the session's names the built-in buttons when they are made.
    const QString sessionLanguage = Translations::bestLanguage(preferredUILanguages(), m_translations->languages());
    m_translator = std::make_unique<Translator>(QString::fromLatin1(Translations::kInterfaceLanguage), *m_translations);
    QCoreApplication::installTranslator(m_translator.get());

    AppData data = AppData::forCurrentUser();
    m_defaults = std::make_unique<SettingsUserDefaults>();
    data.migrateFromSandbox(*m_defaults);
    m_storageDisabled = data.storageDisabled();

    m_hostNames = makeSystemHostNames();
    // Every reader of the machine starts from the same file-system root.
    m_readers = makeSystemReaders();
    m_network = makeNetworkLink();
    Clock &clock = m_clock;
    m_publisher = std::make_unique<DnsSdPublisher>(clock);

    AppCore::Environment env;
    env.dataFolder = m_storageDisabled ? std::nullopt : data.folderURL();
    env.clock = &clock;
    env.identity = ComputerIdentity(*m_defaults, *m_hostNames);
    env.desktop = makeDesktopServices(*m_defaults, clock, m_session);
    env.readers = m_readers.get();
    env.network = m_network.get();
    env.publisher = m_publisher.get();
    if (m_start.firstPort) {
        env.serverOptions.firstPort = *m_start.firstPort;
        env.serverOptions.lastPort = static_cast<quint16>(*m_start.firstPort + kPortSpan);
    }
    const QString web = resourcePath(QStringLiteral("web"));
    if (QFileInfo(web).isDir())
        env.webRoot = web;
    env.os = operatingSystemName();
    env.version = QStringLiteral(BRIMTILE_VERSION);
    env.language = sessionLanguage;
    env.translations = m_translations.get();
    m_core = std::make_unique<AppCore>(std::move(env));

    connect(&m_core->server(), &Server::statusChanged, this, &AppDelegate::serverStatusChanged);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    m_core->start();
    startClaudeAgents();
    refreshClaudeFeedPort();
    m_windows = std::make_unique<AppWindows>(
        *m_core, *m_defaults, m_clock, m_session,
        makeStatusItem({QStringLiteral("brimtile"), QStringLiteral("Brimtile"), trayIconFolder()}), makeSystemTray(),
        m_translator->language());
    // Where a package manager brings the updates, nothing starts.
    m_windows->updates().start();
    if (m_storageDisabled)
        showMigrationFailedAlert();
    if (!m_start.loginStart) {
        showFirstWindow();
        return;
    }
    // At login the tray icon is the way in where one shows the app; where
    // the desktop shows none, the main window shows at every start. A panel
    // that starts with the app comes within the placement's wait.
    TrayPlacement &placement = m_windows->trayPlacement();
    connect(&placement, &TrayPlacement::loginStartDecided, this, &AppDelegate::finishLoginStart);
    placement.startAtLogin();
}

void AppDelegate::finishLoginStart(bool showWindow)
{
    if (showWindow) {
        qCInfo(lcShell) << "a login start where no tray shows the app: showing the main window";
        showFirstWindow();
        return;
    }
    qCInfo(lcShell) << "started at login: no window";
    // No window takes the launcher's one-time token now; left with the
    // session it would be spent later on a window it was not for.
    m_session.setActivationToken({});
}

void AppDelegate::showFirstWindow()
{
    std::optional<WindowSection> section;
    if (m_core->pairing().devices().isEmpty())
        section = WindowSection::devices;
    // The window is in the desktop's scheme from its first frame: it waits
    // for the desktop to tell the scheme, which it does at once or, at
    // worst, within a second.
    ColorScheme *scheme = m_core->desktop().colorScheme.get();
    if (scheme && !scheme->isSettled()) {
        connect(
            scheme, &ColorScheme::settled, this, [this, section] { m_windows->showMainWindow(section); },
            Qt::SingleShotConnection);
        return;
    }
    m_windows->showMainWindow(section);
}

bool AppDelegate::applicationShouldHandleReopen()
{
    // The app never announces a scheduled update of its own (a package
    // manager brings them), so a reopen always shows the main window.
    if (m_windows)
        m_windows->showMainWindow();
    return false;
}

bool AppDelegate::isDeckWatching() const
{
    return m_core && m_core->isDeckWatching();
}

void AppDelegate::refreshClaudeFeedPort()
{
    // The listener's status changes end the wait (serverStatusChanged); the
    // deadline ends it otherwise.
    const ServerStatus status = m_core->server().status();
    if (status.isRunning()) {
        finishLaunchTask(status.port);
        return;
    }
    m_launchTaskWaiting = true;
    m_clock.schedule(kPortWait, this, [this] {
        if (!m_launchTaskDone)
            finishLaunchTask(std::nullopt);
    });
}

void AppDelegate::finishLaunchTask(std::optional<quint16> port)
{
    m_launchTaskWaiting = false;
    m_launchTaskDone = true;
    m_claudeFeedPort = port;
    const bool written = port && writeClaudeFeedPort(*port);
    Q_EMIT launchTaskFinished(written ? *port : 0);
}

void AppDelegate::startClaudeAgents()
{
    auto agents = std::make_unique<ClaudeAgents>(m_core->feeds(), QDir::homePath(), m_clock, m_session.childEnvironment());
    QPointer<AppDelegate> self(this);
    agents->setIsWatched([self] { return self && self->isDeckWatching(); });
    agents->start();
    m_claudeAgents = std::move(agents);
}

bool AppDelegate::writeClaudeFeedPort(quint16 port)
{
    const ClaudeCodeSetup setup(QDir::homePath(), ClaudeCodeSetup::findJQ());
    if (!setup.token()) {
        qCInfo(lcShell) << "no Claude Code feed token: nothing to rewrite";
        return false;
    }
    if (!reinstallWithPort(setup, port)) {
        qCWarning(lcShell) << "could not write the Claude Code feed configuration for port" << port;
        return false;
    }
    qCInfo(lcShell) << "Claude Code feed configuration now posts to port" << port;
    return true;
}

void AppDelegate::showMigrationFailedAlert()
{
    if (!m_start.hasDisplay) {
        qCWarning(lcShell).noquote() << migrationFailedTitle() << "—" << migrationFailedText();
        return;
    }
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(migrationFailedTitle());
    box.setInformativeText(migrationFailedText());
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_claudeAgents)
        m_claudeAgents->stop();
}

QString AppDelegate::migrationFailedTitle()
{
    return tr("Os seus aparelhos e botões ficaram na versão anterior");
}

QString AppDelegate::migrationFailedText()
{
    return tr("O Brimtile não conseguiu trazê-los e, desta vez, funciona sem eles, sem guardar nada. "
              "Saia e abra o Brimtile de novo para tentar outra vez.");
}

void AppDelegate::serverStatusChanged()
{
    logStatus();
    // The listener moved to another port after launch: the Claude Code
    // scripts must post to the new one.
    const ServerStatus status = m_core->server().status();
    if (!status.isRunning())
        return;
    if (!m_launchTaskDone) {
        // Only while the launch task waits: before it starts, it looks itself.
        if (m_launchTaskWaiting)
            finishLaunchTask(status.port);
        return;
    }
    if (m_claudeFeedPort == status.port)
        return;
    m_claudeFeedPort = status.port;
    writeClaudeFeedPort(status.port);
}

void AppDelegate::logStatus()
{
    const ServerStatus status = m_core->server().status();
    switch (status.kind) {
    case ServerStatus::Kind::Running:
        qCInfo(lcShell) << "deck server listening on port" << status.port;
        break;
    case ServerStatus::Kind::Failed:
        qCWarning(lcShell) << "deck server: every port from" << m_core->server().options().firstPort << "to"
                           << m_core->server().options().lastPort << "is busy";
        break;
    case ServerStatus::Kind::Stopped:
    case ServerStatus::Kind::Starting:
        break;
    }
}

} // namespace brimtile
