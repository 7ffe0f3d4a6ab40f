#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QObject>

#include "base/clock.h"

namespace brimtile {

class AppCore;
class AppWindows;
class ClaudeAgents;
class DesktopSession;
class DnsSdPublisher;
class HostNames;
class NetworkLink;
class SettingsUserDefaults;
class SystemReaders;
class TranslationTables;
class Translator;

// The app itself: builds the deck server's object graph over this desktop
// once, and on launch starts the listener and the Claude Code poller,
// refreshes the Claude Code feed configuration with the port, makes the
// status item, starts the updater (nothing where a package manager brings
// the updates) and shows the main window unless started at login where an
// icon shows the app.
class AppDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)
public:
    // What the process knows about its own start.
    struct StartInfo {
        bool loginStart = false; // started by the autostart entry
        bool hasDisplay = false; // a real window system (not offscreen)
        // The first port tried (the range then spans 21 ports); nothing for
        // the standard 7272.
        std::optional<quint16> firstPort;

        // From the environment: the autostart marker, which it takes out of
        // the environment, and BRIMTILE_FIRST_PORT (a test hook; ignored
        // unless 1...65515). Called before the application object exists,
        // while no other thread reads the environment; hasDisplay is then
        // set from platformHasDisplay().
        static StartInfo fromEnvironment();
        // Whether Qt's platform is a real window system (not offscreen);
        // once the application object exists.
        static bool platformHasDisplay();
    };

    // How long the launch task waits for the listener.
    static constexpr std::chrono::milliseconds kPortWait{5000};
    // Builds and wires the graph: the data folder with its one-time
    // migration, the identity, every store and the server. Starts nothing.
    // session (not owned) must outlive the delegate.
    AppDelegate(StartInfo start, DesktopSession &session, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch steps.
    void applicationDidFinishLaunching();
    // The app was opened again (a second start): shows the main window with
    // the page it showed last. Always answers false.
    bool applicationShouldHandleReopen();
    // True while at least one deck listens to the event stream.
    bool isDeckWatching() const;
    // The launch task: waits up to kPortWait for the listener to run, then
    // writes the Claude Code feed configuration with its port. After it, the
    // configuration is written again whenever the listener comes up on
    // another port.
    void refreshClaudeFeedPort();
    // The alert shown when the older version's data could not be brought
    // over (logged instead when there is no display).
    void showMigrationFailedAlert();
    // The quit step: ends the Claude Code poller (and a `claude` it runs with
    // its process group). AppCore writes what waits to be saved.
    void applicationWillTerminate();

    AppCore &core() { return *m_core; }
    AppWindows *windows() { return m_windows.get(); }
    bool storageDisabled() const { return m_storageDisabled; }

    static QString migrationFailedTitle();
    static QString migrationFailedText();

Q_SIGNALS:
    // The launch task ended; port is the one written, or 0 when nothing was.
    void launchTaskFinished(quint16 port);

private:
    // Ends the launch task: writes the configuration for port, if any.
    void finishLaunchTask(std::optional<quint16> port);
    void startClaudeAgents();
    bool writeClaudeFeedPort(quint16 port);
    void logStatus();
    void serverStatusChanged();
    // A login start shows the main window only where no icon shows the app
    // by the end of the tray placement's wait.
    void finishLoginStart(bool showWindow);
    // The main window on its first page, once the desktop's scheme is known.
    void showFirstWindow();

    StartInfo m_start;
    DesktopSession &m_session;
    // The clock of the whole object graph; it outlives every part given it.
    SystemClock m_clock;
    // The translation tables, read once at start; the translator and the
    // action store take their texts from them.
    std::unique_ptr<const TranslationTables> m_translations;
    // Installed first, so that every text of the app goes through it.
    std::unique_ptr<Translator> m_translator;
    bool m_storageDisabled = false;
    std::unique_ptr<SettingsUserDefaults> m_defaults;
    std::unique_ptr<HostNames> m_hostNames;
    std::unique_ptr<SystemReaders> m_readers;
    std::unique_ptr<NetworkLink> m_network;
    std::unique_ptr<DnsSdPublisher> m_publisher;
    std::unique_ptr<AppCore> m_core;
    std::unique_ptr<AppWindows> m_windows;
    std::unique_ptr<ClaudeAgents> m_claudeAgents;
    // Whether the launch task waits for the listener now; whether it has
    // ended, and then the port the Claude Code feed configuration was last
    // refreshed for, if any.
    bool m_launchTaskWaiting = false;
    bool m_launchTaskDone = false;
    std::optional<quint16> m_claudeFeedPort;
};

} // namespace brimtile
