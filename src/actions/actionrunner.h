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
#include "base/clock.h"
#include "platform/desktopservices.h"

class QNetworkAccessManager;

namespace brimtile {

// Performs what a deck button does on this computer and reports success
// (no failure) or an ActionRunner::Failure with the sentence the deck
// shows. Made once at start and held by the router.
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

    // What the runner works through, lent by the object graph that owns
    // them: the desktop services, and the keep-awake switch, the key presser
    // and the monitor input that the router, the deck conditions and the
    // windows share. All must outlive the runner.
    struct Parts {
        const DesktopServices &desktop;
        KeepAwake &keepAwake;
        KeyPresser &keys;
        MonitorInput &monitor;
    };

    static constexpr std::chrono::milliseconds kWebhookTimeout{3500};

    ActionRunner(Parts parts, Clock &clock, QObject *parent = nullptr);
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
    static QString copyNeedsProgramMessage();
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

    Parts m_parts;
    std::chrono::milliseconds m_webhookTimeout = kWebhookTimeout;
    QNetworkAccessManager *m_network;
    MediaController m_media;
    PowerPerformer *m_power;
};

} // namespace brimtile
