#include "platform/linux/portalremotekeyboard.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include "base/clock.h"
#include "platform/userdefaults.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcPortalKeys, "marlo.brimtile.portalkeys")

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The portal's device type bit of a keyboard.
constexpr uint kKeyboard = 1;
// Keep the permission until it is taken back (newer portals give a token).
constexpr uint kPersistUntilRevoked = 2;

const QString kNameHasNoOwner = QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
const QString kSpawnError = QStringLiteral("org.freedesktop.DBus.Error.Spawn.");
const QString kSpawnServiceNotFound = QStringLiteral("org.freedesktop.DBus.Error.Spawn.ServiceNotFound");
const QString kNotAllowed = QStringLiteral("org.freedesktop.portal.Error.NotAllowed");
const QLatin1String kBrokerActivationFailed("Could not activate remote peer");

// systemd's refusals to start the portal's unit, which dbus-daemon hands to
// the caller as they are: no such unit (not installed, or an alias that is
// not enabled), a masked unit, a unit file that does not load or has a bad
// setting, a unit that starts only as another's dependency. Each holds until
// someone changes the system, so no tap would start the portal: missing.
// systemd's other refusals (D-Bus shutting down, a stop of the unit under
// way) pass, and a unit that starts and then fails is never told to
// dbus-daemon (the call waits out its limit).
const QStringList kUnitCannotStart{
    QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
    QStringLiteral("org.freedesktop.systemd1.UnitMasked"),
    QStringLiteral("org.freedesktop.systemd1.LoadFailed"),
    QStringLiteral("org.freedesktop.systemd1.BadUnitSetting"),
    QStringLiteral("org.freedesktop.systemd1.OnlyByDependency"),
};
// dbus-broker's words for the same refusals after "Could not activate remote
// peer": NoSuchUnit, UnitMasked, and every other refusal of its start request
// but a stop of the unit under way ("unit is invalid", which dbus-broker
// itself logs as a configuration error).
const QLatin1String kBrokerUnitCannotStart[] = {
    QLatin1String("activation request failed: unknown unit"),
    QLatin1String("activation request failed: unit is masked"),
    QLatin1String("activation request failed: unit is invalid"),
};

// The Response of a request that the user cancelled.
constexpr uint kCancelled = 1;

// Whether the portal is still on the bus after this error, and can be told
// to close what it made.
bool stillThere(const QDBusError &error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
           || error.type() == QDBusError::TimedOut;
}

// Asks the portal's well-known name for the device types it offers.
QDBusMessage deviceTypesCall()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kRemoteDesktop << QStringLiteral("AvailableDeviceTypes");
    return get;
}

} // namespace

PortalRemoteKeyboard::Failure PortalRemoteKeyboard::classify(const QDBusError &error, bool portalSeen, bool property)
{
    const QString name = error.name();
    const QString message = error.message();
    // dbus-broker could not start the portal it knows of: it answers a call
    // with NameHasNoOwner (StartServiceByName with ServiceUnknown) and says
    // why after "Could not activate remote peer". A unit that systemd will
    // not start is missing; a start that failed (its job failed or was
    // skipped, the unit failed, a stop was under way) failed this time.
    if ((name == kNameHasNoOwner || error.type() == QDBusError::ServiceUnknown)
        && message.startsWith(kBrokerActivationFailed)) {
        const bool cannotStart = std::any_of(std::cbegin(kBrokerUnitCannotStart), std::cend(kBrokerUnitCannotStart),
                                             [&](QLatin1String why) { return message.contains(why); });
        return cannotStart ? Failure::Missing : Failure::Failed;
    }
    switch (error.type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return Failure::Unanswered;
    case QDBusError::ServiceUnknown:
        return portalSeen ? Failure::Unanswered : Failure::Missing;
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownProperty:
        return Failure::Missing;
    case QDBusError::InvalidArgs:
        if (property)
            return Failure::Missing;
        break;
    default:
        break;
    }
    // dbus-broker's answer for a name that nobody owns and nothing starts.
    if (name == kNameHasNoOwner)
        return portalSeen ? Failure::Unanswered : Failure::Missing;
    // dbus-daemon: nothing to start; any other Spawn error is a portal that
    // is installed but whose process failed at once this time (it could not
    // run, or ended before it took the name). One that takes too long to
    // come up is TimedOut, above.
    if (name == kSpawnServiceNotFound || kUnitCannotStart.contains(name))
        return Failure::Missing;
    if (name.startsWith(kSpawnError))
        return Failure::Failed;
    if (name == kNotAllowed)
        return Failure::Refused;
    return Failure::Failed;
}

// One pending portal request: receives the Response signal of its Request
// object once, from the portal's unique name only, then goes. The handle is
// foretold by the handle_token, but only the one the call returns counts: a
// Response that comes before the call's return is kept until then.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(uint, const QVariantMap &)>;

    PortalRequest(QDBusConnection bus, QString owner, QString path, Answer answer, QObject *parent)
        : QObject(parent)
        , m_bus(std::move(bus))
        , m_owner(std::move(owner))
        , m_path(std::move(path))
        , m_answer(std::move(answer))
    {
        listen(true);
    }

    ~PortalRequest() override { listen(false); }

    // The handle that the call returned.
    void confirm(const QString &handle)
    {
        m_confirmed = true;
        if (handle != m_path) {
            listen(false);
            m_path = handle;
            m_early.reset();
            listen(true);
            return;
        }
        if (m_early)
            finish(m_early->first, m_early->second);
    }

    // Never answers.
    void drop()
    {
        m_answer = nullptr;
        listen(false);
        deleteLater();
    }

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap &results, const QDBusMessage &message)
    {
        // A signal already on its way when the handle moved, or the owner changed.
        if (message.path() != m_path || message.service() != m_owner)
            return;
        if (!m_confirmed) {
            m_early.emplace(code, results);
            return;
        }
        finish(code, results);
    }

private:
    void listen(bool on)
    {
        if (m_listening == on)
            return;
        m_listening = on;
        if (on)
            m_bus.connect(m_owner, m_path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        else
            m_bus.disconnect(m_owner, m_path, kRequest, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    }

    void finish(uint code, const QVariantMap &results)
    {
        if (!m_answer)
            return;
        Answer answer = std::move(m_answer);
        drop();
        answer(code, results);
    }

    QDBusConnection m_bus;
    QString m_owner;
    QString m_path;
    Answer m_answer;
    bool m_listening = false;
    bool m_confirmed = false;
    std::optional<std::pair<uint, QVariantMap>> m_early;
};

// The keys of one press on their way to the desktop.
struct PortalRemoteKeyboard::Sending {
    QList<KeyEvent> events;
    qsizetype next = 0;
    int session = 0;
    std::function<void(bool)> done;
};

PortalRemoteKeyboard::PortalRemoteKeyboard(QDBusConnection bus, UserDefaults *defaults, Clock &clock, QObject *parent)
    : RemoteKeyboard(parent)
    , m_bus(std::move(bus))
    , m_defaults(defaults)
    , m_clock(clock)
    , m_watcher(new QDBusServiceWatcher(kPortalService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this))
    , m_tokenPrefix(QStringLiteral("brimtile%1_").arg(QRandomGenerator::global()->generate() & 0xFFFFFF))
{
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                onOwnerChanged(oldOwner, newOwner);
            });
    checkSupport();
}

PortalRemoteKeyboard::~PortalRemoteKeyboard()
{
    // Nothing is answered any more: the presses' owners are going too.
    m_sending.reset();
    m_queue.clear();
    if (!m_session.isEmpty() && !m_owner.isEmpty())
        closeSession();
}

QString PortalRemoteKeyboard::portalObject(const QString &kind, const QString &token) const
{
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(kind, sender, token);
}

void PortalRemoteKeyboard::closeSession()
{
    m_bus.asyncCall(QDBusMessage::createMethodCall(m_owner, m_session, kSession, QStringLiteral("Close")));
}

QDBusMessage PortalRemoteKeyboard::keyMessage(quint32 code, bool down) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_owner, kPortalPath, kRemoteDesktop,
                                                          QStringLiteral("NotifyKeyboardKeycode"));
    message << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(code) << uint(down ? 1 : 0);
    return message;
}

void PortalRemoteKeyboard::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void PortalRemoteKeyboard::checkSupport()
{
    if (!m_bus.isConnected()) {
        setState(State::Unsupported);
        return;
    }
    // Only a look: nothing waits for it, so the bus's own limit is enough.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(deviceTypesCall()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (m_state == State::Starting || m_state == State::Started)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcPortalKeys) << "no RemoteDesktop portal:" << reply.error().name() << reply.error().message();
            if (classify(reply.error(), m_portalSeen, true) == Failure::Missing)
                setState(State::Unsupported);
            return;
        }
        m_portalSeen = true;
        const bool keyboard = reply.value().variant().toUInt() & kKeyboard;
        if (!keyboard)
            setState(State::Unsupported);
        else if (m_state == State::Unsupported)
            setState(State::Idle);
    });
}

void PortalRemoteKeyboard::onOwnerChanged(const QString &oldOwner, const QString &newOwner)
{
    Q_UNUSED(oldOwner)
    if (!newOwner.isEmpty())
        m_portalSeen = true;
    if (!m_owner.isEmpty() && newOwner != m_owner) {
        // The portal this attempt talked to has left (or another took its
        // name): not a refusal; the next start asks the one there then.
        if (m_state == State::Starting || m_state == State::Started) {
            qCInfo(lcPortalKeys) << "the desktop portal left the bus";
            end(State::Idle, false, End::Unanswered);
        }
        m_owner.clear();
    }
    if (!newOwner.isEmpty() && m_state == State::Unsupported)
        checkSupport();
}

void PortalRemoteKeyboard::call(const QDBusMessage &message, QObject *context,
                                std::function<void(const QDBusMessage &)> reply)
{
    const int attempt = m_attempt;
    auto answered = std::make_shared<bool>(false);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), context);
    connect(watcher, &QDBusPendingCallWatcher::finished, context,
            [this, watcher, attempt, answered, reply = std::move(reply)] {
                watcher->deleteLater();
                *answered = true;
                if (attempt == m_attempt)
                    reply(watcher->reply());
            });
    m_clock.schedule(kCallLimit, this, [this, attempt, answered, member = message.member()] {
        if (*answered || attempt != m_attempt)
            return;
        qCWarning(lcPortalKeys) << member << "was not answered within" << kCallLimit.count() << "ms";
        end(State::Idle, true, End::Unanswered);
    });
}

void PortalRemoteKeyboard::request(const QString &method, QVariantList arguments, QVariantMap options, Answer answer)
{
    const QString token = m_tokenPrefix + QString::number(++m_nextToken);
    const QString path = portalObject(QStringLiteral("request"), token);
    // Subscribed before the call, so that a quick answer is not missed.
    const int attempt = m_attempt;
    auto *pending = new PortalRequest(
        m_bus, m_owner, path,
        [this, attempt, answer = std::move(answer)](uint code, const QVariantMap &results) {
            if (attempt == m_attempt)
                answer(code, results);
        },
        this);
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    QDBusMessage message = QDBusMessage::createMethodCall(m_owner, kPortalPath, kRemoteDesktop, method);
    message.setArguments(arguments);
    call(message, pending, [this, pending, method](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            pending->drop();
            failCall(method, QDBusError(reply));
            return;
        }
        pending->confirm(qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path());
    });
}

void PortalRemoteKeyboard::failCall(const QString &method, const QDBusError &error, bool property)
{
    qCWarning(lcPortalKeys) << method << "failed:" << error.name() << error.message();
    switch (classify(error, m_portalSeen, property)) {
    case Failure::Unanswered:
        end(State::Idle, stillThere(error), End::Unanswered);
        return;
    case Failure::Missing:
        end(State::Unsupported);
        return;
    case Failure::Refused:
        end(State::Refused);
        return;
    case Failure::Failed:
        end(State::Idle, true, End::Failed);
        return;
    }
}

void PortalRemoteKeyboard::failResponse(const QString &step, uint code)
{
    if (code == kCancelled) {
        qCInfo(lcPortalKeys) << step << "refused by the user";
        end(State::Refused);
        return;
    }
    qCWarning(lcPortalKeys) << step << "failed on the desktop's side, answer" << code;
    end(State::Idle, true, End::Failed);
}

void PortalRemoteKeyboard::start()
{
    if (m_state == State::Started || m_state == State::Starting || m_state == State::Unsupported)
        return;
    ++m_attempt;
    m_owner.clear();
    m_end = End::Quietly;
    setState(State::Starting);
    // The well-known name first: its answer names the portal that counts
    // (and starts a portal that is started on demand).
    call(deviceTypesCall(), this, [this](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ErrorMessage) {
            m_portalSeen = true;
            onPortalFound(reply);
            return;
        }
        // Nothing is made yet, so nothing to close.
        failCall(QStringLiteral("AvailableDeviceTypes"), QDBusError(reply), true);
    });
}

void PortalRemoteKeyboard::onPortalFound(const QDBusMessage &reply)
{
    const uint types = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toUInt();
    if (!(types & kKeyboard) || reply.service().isEmpty()) {
        end(State::Unsupported);
        return;
    }
    m_owner = reply.service();
    const QString token = m_tokenPrefix + QStringLiteral("session%1").arg(m_attempt);
    // Closed with the attempt should the portal make it and not say so.
    m_session = portalObject(QStringLiteral("session"), token);
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), token);
    request(QStringLiteral("CreateSession"), {}, options,
            [this](uint code, const QVariantMap &results) { onSessionMade(code, results); });
}

void PortalRemoteKeyboard::onSessionMade(uint code, const QVariantMap &results)
{
    QString session = results.value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty()) {
        // Some portals send the handle as an object path.
        session = qvariant_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle"))).path();
    }
    if (code != 0) {
        failResponse(QStringLiteral("CreateSession"), code);
        return;
    }
    if (session.isEmpty()) {
        qCWarning(lcPortalKeys) << "the desktop made a remote session without a handle";
        end(State::Idle, true, End::Failed);
        return;
    }
    m_session = session;
    m_bus.connect(m_owner, m_session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed(QDBusMessage)));

    QVariantMap options;
    options.insert(QStringLiteral("types"), QVariant::fromValue(kKeyboard));
    options.insert(QStringLiteral("persist_mode"), QVariant::fromValue(kPersistUntilRevoked));
    if (m_defaults) {
        if (const auto token = m_defaults->string(kRestoreTokenKey); token && !token->isEmpty())
            options.insert(QStringLiteral("restore_token"), *token);
    }
    request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
            [this](uint answer, const QVariantMap &) { onDevicesSelected(answer); });
}

void PortalRemoteKeyboard::onDevicesSelected(uint code)
{
    if (code != 0) {
        failResponse(QStringLiteral("SelectDevices"), code);
        return;
    }
    // Here the desktop asks the user.
    request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
            [this](uint answer, const QVariantMap &results) { onStarted(answer, results); });
}

void PortalRemoteKeyboard::onStarted(uint code, const QVariantMap &results)
{
    if (code != 0) {
        failResponse(QStringLiteral("Start"), code);
        return;
    }
    // Allowed, but without the keyboard: the user left remote interaction
    // unticked.
    if (!(results.value(QStringLiteral("devices")).toUInt() & kKeyboard)) {
        qCInfo(lcPortalKeys) << "remote control allowed without the keyboard";
        end(State::Refused);
        return;
    }
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (m_defaults && !token.isEmpty())
        m_defaults->setString(kRestoreTokenKey, token);
    ++m_sessionNumber;
    qCInfo(lcPortalKeys) << "remote keyboard session started";
    setState(State::Started);
}

void PortalRemoteKeyboard::onClosed(const QDBusMessage &message)
{
    // Queued before this session ended, or not from its portal.
    if (m_session.isEmpty() || message.path() != m_session || message.service() != m_owner)
        return;
    qCInfo(lcPortalKeys) << "the desktop closed the remote session";
    end(State::Idle, false);
}

void PortalRemoteKeyboard::stop()
{
    if (m_state == State::Starting || m_state == State::Started)
        end(State::Idle);
}

void PortalRemoteKeyboard::end(State state, bool tellPortal, End how)
{
    ++m_attempt;
    m_end = how;
    for (PortalRequest *pending : findChildren<PortalRequest *>(Qt::FindDirectChildrenOnly))
        pending->drop();
    if (!m_session.isEmpty()) {
        m_bus.disconnect(m_owner, m_session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed(QDBusMessage)));
        if (tellPortal && !m_owner.isEmpty())
            closeSession();
        m_session.clear();
    }
    // Taken before anyone hears of the new state, so that nothing of them
    // goes out any more; answered after, so that they can tell why.
    QList<std::shared_ptr<Sending>> unsent = std::exchange(m_queue, {});
    if (m_sending)
        unsent.prepend(std::exchange(m_sending, nullptr));
    setState(state);
    for (const auto &sending : unsent) {
        if (auto done = std::exchange(sending->done, nullptr))
            done(false);
    }
}

void PortalRemoteKeyboard::send(const QList<KeyEvent> &events, std::function<void(bool)> done)
{
    if (m_state != State::Started || m_session.isEmpty()) {
        done(false);
        return;
    }
    auto sending = std::make_shared<Sending>();
    sending->events = events;
    sending->session = m_sessionNumber;
    sending->done = std::move(done);
    m_queue.append(std::move(sending));
    sendNext();
}

void PortalRemoteKeyboard::sendNext()
{
    // One press at a time, and within it one key at a time: the portal
    // handles each call on a thread of its own, so calls sent back to back
    // can reach the desktop out of order (a modifier released before its
    // key). Each event waits for the previous reply.
    if (m_sending || m_queue.isEmpty())
        return;
    m_sending = m_queue.takeFirst();
    stepSending(m_sending);
}

void PortalRemoteKeyboard::stepSending(const std::shared_ptr<Sending> &sending)
{
    if (sending != m_sending)
        return;
    if (sending->session != m_sessionNumber || m_state != State::Started) {
        finishSending(sending, false);
        return;
    }
    if (sending->next == sending->events.size()) {
        finishSending(sending, true);
        return;
    }
    const KeyEvent event = sending->events.at(sending->next++);
    call(keyMessage(event.code, event.down), this, [this, sending](const QDBusMessage &reply) {
        // Answered already: the session ended while this key was on its way.
        if (sending != m_sending)
            return;
        if (reply.type() != QDBusMessage::ErrorMessage) {
            stepSending(sending);
            return;
        }
        const QDBusError error(reply);
        qCWarning(lcPortalKeys) << "a key was refused:" << error.name() << error.message();
        if (classify(error, true, false) == Failure::Unanswered) {
            end(State::Idle, stillThere(error), End::Unanswered);
            return;
        }
        if (error.type() == QDBusError::AccessDenied) {
            // The session is gone on the desktop's side.
            end(State::Idle, false);
            return;
        }
        // Let go of what this press holds down, without waiting.
        QList<quint32> held;
        for (qsizetype i = 0; i + 1 < sending->next; ++i) {
            const KeyEvent &sent = sending->events.at(i);
            if (sent.down)
                held << sent.code;
            else
                held.removeAll(sent.code);
        }
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            m_bus.asyncCall(keyMessage(*it, false));
        finishSending(sending, false);
    });
}

void PortalRemoteKeyboard::finishSending(const std::shared_ptr<Sending> &sending, bool ok)
{
    m_sending.reset();
    if (auto done = std::exchange(sending->done, nullptr))
        done(ok);
    sendNext();
}

} // namespace brimtile

#include "portalremotekeyboard.moc"
