#include "platform/linux/portalremotekeyboard.h"

#include <memory>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QRandomGenerator>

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

// Errors that say the desktop has no such portal at all.
bool meansMissing(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownProperty:
        return true;
    default:
        return false;
    }
}

QDBusMessage portalCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kPortalService, kPortalPath, kRemoteDesktop, method);
}

} // namespace

// One pending portal request: receives its Response signal once, then goes.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(uint, const QVariantMap &)>;

    PortalRequest(QDBusConnection bus, QString path, Answer answer, QObject *parent)
        : QObject(parent)
        , m_bus(std::move(bus))
        , m_path(std::move(path))
        , m_answer(std::move(answer))
    {
        m_bus.connect(QString(), m_path, kRequest, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
    }

    ~PortalRequest() override
    {
        m_bus.disconnect(QString(), m_path, kRequest, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    }

    // Answers at once (the call itself failed), unless answered already.
    void fail()
    {
        finish(2, {});
    }

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap &results) { finish(code, results); }

private:
    void finish(uint code, const QVariantMap &results)
    {
        if (!m_answer)
            return;
        Answer answer = std::move(m_answer);
        m_answer = nullptr;
        deleteLater();
        answer(code, results);
    }

    QDBusConnection m_bus;
    QString m_path;
    Answer m_answer;
};

bool isWaylandSession(const QProcessEnvironment &environment)
{
    return environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
           || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

PortalRemoteKeyboard::PortalRemoteKeyboard(QDBusConnection bus, UserDefaults *defaults, QObject *parent)
    : RemoteKeyboard(parent)
    , m_bus(std::move(bus))
    , m_defaults(defaults)
    , m_tokenPrefix(QStringLiteral("brimtile%1_").arg(QRandomGenerator::global()->generate() & 0xFFFFFF))
{
    checkSupport();
}

PortalRemoteKeyboard::~PortalRemoteKeyboard()
{
    dropSession();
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
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kRemoteDesktop << QStringLiteral("AvailableDeviceTypes");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcPortalKeys) << "no RemoteDesktop portal:" << reply.error().message();
            if (meansMissing(reply.error()) && m_state != State::Started)
                fail(State::Unsupported);
            return;
        }
        const uint types = reply.value().variant().toUInt();
        if (!(types & kKeyboard) && m_state != State::Started)
            fail(State::Unsupported);
    });
}

void PortalRemoteKeyboard::request(const QString &method, QVariantList arguments, QVariantMap options, Answer answer)
{
    const QString token = m_tokenPrefix + QString::number(++m_nextToken);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Subscribed before the call, so that a quick answer is not missed.
    auto *pending = new PortalRequest(m_bus, path, std::move(answer), this);
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    QDBusMessage call = portalCall(method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, pending, method] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        const QDBusError error = watcher->error();
        qCWarning(lcPortalKeys) << method << "failed:" << error.name() << error.message();
        if (meansMissing(error)) {
            pending->deleteLater();
            fail(State::Unsupported);
            return;
        }
        pending->fail();
    });
}

void PortalRemoteKeyboard::start()
{
    if (m_state == State::Started || m_state == State::Starting || m_state == State::Unsupported)
        return;
    dropSession();
    setState(State::Starting);
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), m_tokenPrefix + QStringLiteral("session"));
    request(QStringLiteral("CreateSession"), {}, options,
            [this](uint code, const QVariantMap &results) { onSessionMade(code, results); });
}

void PortalRemoteKeyboard::onSessionMade(uint code, const QVariantMap &results)
{
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty()) {
        // Some portals send the handle as an object path.
        m_session = qvariant_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle"))).path();
    }
    if (code != 0 || m_session.isEmpty()) {
        qCWarning(lcPortalKeys) << "the desktop made no remote session, answer" << code;
        fail(code == 1 ? State::Refused : State::Idle);
        return;
    }
    m_bus.connect(QString(), m_session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed()));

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
        qCWarning(lcPortalKeys) << "the desktop refused the keyboard, answer" << code;
        fail(code == 1 ? State::Refused : State::Idle);
        return;
    }
    // Here the desktop asks the user.
    request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
            [this](uint answer, const QVariantMap &results) { onStarted(answer, results); });
}

void PortalRemoteKeyboard::onStarted(uint code, const QVariantMap &results)
{
    const uint devices = results.value(QStringLiteral("devices")).toUInt();
    if (code != 0 || !(devices & kKeyboard)) {
        qCInfo(lcPortalKeys) << "remote control not allowed, answer" << code;
        fail(code == 2 ? State::Idle : State::Refused);
        return;
    }
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (m_defaults && !token.isEmpty())
        m_defaults->setString(kRestoreTokenKey, token);
    ++m_sessionNumber;
    qCInfo(lcPortalKeys) << "remote keyboard session started";
    setState(State::Started);
}

void PortalRemoteKeyboard::onClosed()
{
    qCInfo(lcPortalKeys) << "the desktop closed the remote session";
    m_bus.disconnect(QString(), m_session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_session.clear();
    setState(State::Idle);
}

void PortalRemoteKeyboard::fail(State state)
{
    dropSession();
    setState(state);
}

void PortalRemoteKeyboard::dropSession()
{
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(QString(), m_session, kSession, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_bus.asyncCall(QDBusMessage::createMethodCall(kPortalService, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
}

void PortalRemoteKeyboard::send(const QList<KeyEvent> &events, std::function<void(bool)> done)
{
    if (m_sending) {
        m_waitingSends.append([this, events, done = std::move(done)]() mutable { send(events, std::move(done)); });
        return;
    }
    if (m_state != State::Started || m_session.isEmpty()) {
        done(false);
        return;
    }
    m_sending = true;
    // One at a time: the portal handles each call on a thread of its own, so
    // calls sent back to back can reach the desktop out of order (a modifier
    // released before its key). Each event waits for the previous reply.
    struct Chain {
        QList<KeyEvent> events;
        qsizetype next = 0;
        bool ok = true;
        std::function<void(bool)> done;
        std::function<void()> step;
    };
    auto chain = std::make_shared<Chain>();
    chain->events = events;
    chain->done = std::move(done);
    const QDBusObjectPath session(m_session);
    const int number = m_sessionNumber;
    std::weak_ptr<Chain> weak = chain;
    chain->step = [this, weak, session, number] {
        const auto chain = weak.lock();
        if (!chain)
            return;
        if (chain->next == chain->events.size() || !chain->ok || number != m_sessionNumber) {
            auto done = std::move(chain->done);
            const bool ok = chain->ok && number == m_sessionNumber;
            m_sending = false;
            done(ok);
            if (!m_sending && !m_waitingSends.isEmpty())
                m_waitingSends.takeFirst()();
            return;
        }
        const KeyEvent event = chain->events.at(chain->next++);
        QDBusMessage call = portalCall(QStringLiteral("NotifyKeyboardKeycode"));
        call << QVariant::fromValue(session) << QVariantMap() << int(event.code) << uint(event.down ? 1 : 0);
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, chain, number] {
            watcher->deleteLater();
            if (watcher->isError()) {
                qCWarning(lcPortalKeys) << "a key was refused:" << watcher->error().message();
                chain->ok = false;
                // The session is gone on the desktop's side.
                if (watcher->error().type() == QDBusError::AccessDenied && number == m_sessionNumber
                    && m_state == State::Started) {
                    m_session.clear();
                    setState(State::Idle);
                }
            }
            chain->step();
        });
    };
    chain->step();
}

} // namespace brimtile

#include "portalremotekeyboard.moc"
