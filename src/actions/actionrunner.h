#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "actions/action.h"
#include "actions/actionfailure.h"
#include "actions/keepawake.h"
#include "actions/keypresser.h"
#include "actions/mediacontroller.h"
#include "actions/monitorinput.h"
#include "actions/powerperformer.h"
#include "platform/audiooutput.h"
#include "platform/clipboard.h"
#include "base/clock.h"
#include "platform/ddcbus.h"
#include "platform/idleinhibitor.h"
#include "platform/keyinjector.h"
#include "platform/launcher.h"
#include "platform/mediaplayers.h"
#include "platform/powercommands.h"
#include "platform/remotekeyboard.h"

class QNetworkAccessManager;

namespace brimtile {
class UserDefaults;
}

namespace brimtile {

// Performs what a deck button does on this computer and reports success
// (no failure) or an ActionRunner::Failure with the sentence the deck
// shows. Made once at start and held by the router; it makes the one
// KeepAwake that the server and the menu share.
//
// run() belongs to the main thread and never blocks it for long: it
// returns at once and calls done exactly once, on the main thread, when the
// action has finished (at once for most kinds; after the webhook's answer,
// the launcher's exit, the power command's polls or the monitor exchange on
// a worker thread for the others). Runs may overlap; nothing is queued.
// Destroying the runner drops the completions of runs still in flight.
class ActionRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionRunner)
public:
    using Failure = ActionFailure;
    using Result = ActionResult;
    using Done = ActionDone;

    // The desktop facilities the runner works through.
    struct Backends {
        std::shared_ptr<Launcher> launcher;
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<KeyInjector> keys;
        // The keyboard the desktop lends after asking the user (a Wayland
        // desktop's RemoteDesktop portal); when set, shortcuts go through it
        // instead of keys.
        std::shared_ptr<RemoteKeyboard> remoteKeys;
        std::shared_ptr<MediaPlayers> players;
        std::shared_ptr<AudioOutput> audio;
        std::shared_ptr<DdcDisplays> displays;
        std::shared_ptr<IdleInhibitor> inhibitor;
        PowerCommands power{QString()};
        // A desktop-file id to its file, nothing when not installed.
        std::function<std::optional<QString>(const QString &)> findApp;
        // A file bookmark to the item's path, nothing when it is gone.
        std::function<std::optional<QString>(const QByteArray &)> resolveFile;
        // Pauses of the monitor exchange (empty: really sleep).
        MonitorInput::Sleeper sleeper;
    };

    // The real desktop: gio, the Qt clipboard, XTest (the RemoteDesktop
    // portal for shortcuts on a Wayland session), MPRIS and the idle
    // inhibitor on the session bus, PulseAudio, i2c-dev, systemctl, the XDG
    // application folders and path bookmarks.
    // Shortcut permissions that the desktop hands back are kept in defaults.
    static Backends linuxBackends(UserDefaults &defaults);

    static constexpr std::chrono::milliseconds kWebhookTimeout{3500};

    ActionRunner(Backends backends, Clock &clock, QObject *parent = nullptr);
    ~ActionRunner() override;

    // The webhook time-out (kWebhookTimeout unless changed).
    std::chrono::milliseconds webhookTimeout() const { return m_webhookTimeout; }
    void setWebhookTimeout(std::chrono::milliseconds timeout) { m_webhookTimeout = timeout; }

    // Performs the kind; see the class comment for when done runs.
    void run(const Action::Kind &kind, Done done);

    // The steps of run() for those kinds.
    void openApp(const QString &bundleID, Done done);
    void callWebhook(const QString &url, const QString &method, const std::optional<QString> &body, Done done);
    void openFile(const QByteArray &bookmark, Done done);

    KeepAwake &keepAwake() { return *m_keepAwake; }
    // The launcher it opens apps, files and addresses with (none in a runner
    // made without one).
    Launcher *launcher() const { return m_backends.launcher.get(); }
    KeyPresser &keyPresser() { return m_keyPresser; }
    MonitorInput &monitorInput() { return m_monitor; }

    // The request a webhook sends: "application/json" when the trimmed body
    // starts with "{" or "[", else "text/plain; charset=utf-8".
    static QByteArray webhookContentType(const QString &body);
    // An HTTP method token (RFC 9110): one or more of the token characters.
    static bool isHttpToken(const QString &method);

    // The runner's own failure texts, in the app's language.
    static QString appNotInstalledMessage();
    static QString invalidLinkMessage();
    static QString noAppForLinkMessage();
    static QString copyFailedMessage();
    static QString copyNotOnThisDesktopMessage();
    static QString invalidWebhookMessage();
    static QString webhookUnreachableMessage();
    static QString webhookStatusMessage(int status);
    static QString fileGoneMessage();
    static QString unknownMediaMessage();
    static QString unknownPowerMessage();
    static QString keepAwakeRefusedMessage();

private:
    void openURL(const QString &link, Done done);
    void copyText(const QString &text, Done done);
    void toggleKeepAwake(Done done);

    Backends m_backends;
    std::chrono::milliseconds m_webhookTimeout = kWebhookTimeout;
    QNetworkAccessManager *m_network;
    KeepAwake *m_keepAwake;
    KeyPresser m_keyPresser;
    MediaController m_media;
    MonitorInput m_monitor;
    PowerPerformer *m_power;
};

} // namespace brimtile
