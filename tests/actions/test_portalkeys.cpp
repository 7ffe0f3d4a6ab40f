// Shortcuts through the desktop's RemoteDesktop portal, against a recording
// portal of the test's own on a private session bus: the order of the calls,
// the consent and its refusal, the restore token, a session the desktop
// closes (also while presses are on their way), a portal that leaves the bus
// and comes back, signals from whoever else is on the bus, the time limit of
// asking, calls the portal leaves unanswered (and a portal process that is
// stopped for its first answer), a desktop that fails its part of the asking,
// a portal that the bus fails to start (by itself, or through a systemd that
// refuses the portal's unit), and a desktop without the portal; and how
// every answer of a bus or the portal to a call is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>

#include "actions/keypresser.h"
#include "actions/runnertestsupport.h"
#include "actions/privatebus.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeuserdefaults.h"
#include "platform/linux/portalremotekeyboard.h"
#include "platform/mackeymap.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

// A session object of the portal: records that it was told to close.
class RecordingSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit RecordingSession(QStringList &calls)
        : m_calls(calls)
    {
    }

public Q_SLOTS:
    void Close() { m_calls << QStringLiteral("Close"); }

private:
    QStringList &m_calls;
};

// org.freedesktop.portal.RemoteDesktop as the real frontend answers it:
// every call returns its Request path and answers later with Response. The
// test decides the answer to Start, as the user would.
class RecordingPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)
    Q_PROPERTY(uint version READ version)
public:
    explicit RecordingPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    uint availableDeviceTypes() const { return deviceTypes; }
    uint version() const { return 1; }

    uint deviceTypes = 7;
    QStringList calls;
    QString restoreTokenToGive;
    std::optional<QString> pendingStart;
    QString lastSession;
    // Keys wait for their replies until releaseKeys().
    bool holdKeys = false;
    // Keys are refused as from a session the desktop does not know.
    bool refuseKeys = false;
    // Request handles are not the ones the handle_token foretells (as older
    // portals do), and a refusal goes out on the foretold one first.
    bool otherHandles = false;
    // The method whose calls get no reply at all (the portal hangs in it);
    // what the call does happens all the same.
    QString silentOn;
    // The method whose Response carries responseCode instead of 0.
    QString responseOn;
    uint responseCode = 0;
    // The method whose calls are answered with the error errorName.
    QString errorOn;
    QString errorName;

    // Answers the waiting Start: 0 allowed, 1 cancelled.
    void answerStart(uint code)
    {
        ASSERT_TRUE(pendingStart);
        QVariantMap results;
        if (code == 0) {
            results.insert(QStringLiteral("devices"), uint(1));
            if (!restoreTokenToGive.isEmpty())
                results.insert(QStringLiteral("restore_token"), restoreTokenToGive);
        }
        respond(*pendingStart, code, results);
        pendingStart.reset();
    }

    void releaseKeys()
    {
        for (const QDBusMessage &held : std::exchange(m_heldKeys, {}))
            m_bus.send(held.createReply());
    }

    void closeSession()
    {
        QDBusMessage closed = QDBusMessage::createSignal(lastSession, QStringLiteral("org.freedesktop.portal.Session"),
                                                         QStringLiteral("Closed"));
        closed << QVariantMap();
        m_bus.send(closed);
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        ++m_round;
        calls << QStringLiteral("CreateSession");
        lastSession = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(sender(message), options.value(QStringLiteral("session_handle_token")).toString());
        m_sessions.push_back(std::make_unique<RecordingSession>(calls));
        m_bus.registerObject(lastSession, m_sessions.back().get(), QDBusConnection::ExportAllSlots);
        const QString request = requestPath(message, options);
        if (hangs(message) || fails(message))
            return {};
        respondLater(request, codeFor(message), {{QStringLiteral("session_handle"), lastSession}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath SelectDevices(const QDBusObjectPath &session, const QVariantMap &options,
                                  const QDBusMessage &message)
    {
        ++m_round;
        QString call = QStringLiteral("SelectDevices types=%1 persist_mode=%2")
                           .arg(options.value(QStringLiteral("types")).toUInt())
                           .arg(options.value(QStringLiteral("persist_mode")).toUInt());
        if (options.contains(QStringLiteral("restore_token")))
            call += QStringLiteral(" restore_token=") + options.value(QStringLiteral("restore_token")).toString();
        calls << call + (session.path() == lastSession ? QString() : QStringLiteral(" (unknown session)"));
        const QString request = requestPath(message, options);
        if (hangs(message) || fails(message))
            return {};
        respondLater(request, codeFor(message), {});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath Start(const QDBusObjectPath &session, const QString &, const QVariantMap &options,
                          const QDBusMessage &message)
    {
        ++m_round;
        calls << QStringLiteral("Start") + (session.path() == lastSession ? QString() : QStringLiteral(" (unknown)"));
        pendingStart = requestPath(message, options);
        if (hangs(message) || fails(message))
            return {};
        return QDBusObjectPath(*pendingStart);
    }

    void NotifyKeyboardKeycode(const QDBusObjectPath &session, const QVariantMap &, int keycode, uint state,
                               const QDBusMessage &message)
    {
        calls << QStringLiteral("key %1 %2").arg(keycode).arg(state ? "down" : "up")
                     + (session.path() == lastSession ? QString() : QStringLiteral(" (unknown session)"));
        if (hangs(message))
            return;
        if (refuseKeys) {
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Invalid session")));
        } else if (holdKeys) {
            message.setDelayedReply(true);
            m_heldKeys << message;
        }
    }

private:
    static QString sender(const QDBusMessage &message)
    {
        return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    // Whether this call is left without a reply.
    bool hangs(const QDBusMessage &message) const
    {
        if (message.member() != silentOn)
            return false;
        message.setDelayedReply(true);
        return true;
    }

    // Whether this call is answered with errorName (sent here).
    bool fails(const QDBusMessage &message)
    {
        if (message.member() != errorOn)
            return false;
        message.setDelayedReply(true);
        m_bus.send(message.createErrorReply(errorName, QStringLiteral("The portal failed")));
        return true;
    }

    uint codeFor(const QDBusMessage &message) const { return message.member() == responseOn ? responseCode : 0; }

    QString requestPath(const QDBusMessage &message, const QVariantMap &options)
    {
        const QString foretold = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                     .arg(sender(message), options.value(QStringLiteral("handle_token")).toString());
        if (!otherHandles)
            return foretold;
        respond(foretold, 1, {});
        return QStringLiteral("/org/freedesktop/portal/desktop/request/elsewhere/r%1").arg(++m_handles);
    }

    void respond(const QString &request, uint code, const QVariantMap &results)
    {
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << code << results;
        m_bus.send(response);
    }

    // After the method's own reply, as a portal does. A handle that the
    // client could not foretell is listened to only once the client has the
    // reply: the answer goes out again until the client's next call.
    void respondLater(const QString &request, uint code, const QVariantMap &results)
    {
        const int round = ++m_round;
        auto again = std::make_shared<std::function<void()>>();
        *again = [this, request, code, results, round, weak = std::weak_ptr(again)] {
            if (round != m_round)
                return;
            respond(request, code, results);
            if (otherHandles)
                QTimer::singleShot(20, this, [weak] {
                    if (const auto next = weak.lock())
                        (*next)();
                });
        };
        m_answers.push_back(again);
        QTimer::singleShot(0, this, *again);
    }

    QDBusConnection m_bus;
    QList<QDBusMessage> m_heldKeys;
    std::vector<std::unique_ptr<RecordingSession>> m_sessions;
    int m_handles = 0;
    // Bumped by every call: an answer still going out again stops.
    int m_round = 0;
    std::vector<std::shared_ptr<std::function<void()>>> m_answers;
};

// The portal's object where the frontend offers no remote desktop: GDBus
// answers a property of an interface it does not have with InvalidArgs.
class PortalWithoutRemoteDesktop final : public QDBusVirtualObject {
public:
    explicit PortalWithoutRemoteDesktop(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        m_bus.send(message.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("No such interface “org.freedesktop.portal.RemoteDesktop”")));
        return true;
    }

private:
    QDBusConnection m_bus;
};

// systemd's side of a session bus that starts services through it: owns
// org.freedesktop.systemd1, takes the bus's ActivationRequest for a unit and
// refuses it at once with ActivationFailure, as systemd does when it cannot
// queue the unit's start job (errorMessage's %1 is the unit).
class RefusingSystemd final : public QObject {
    Q_OBJECT
public:
    explicit RefusingSystemd(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    bool serve()
    {
        return m_bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.systemd1.Activator"),
                             QStringLiteral("ActivationRequest"), this, SLOT(onActivationRequest(QString)))
               && m_bus.registerService(QStringLiteral("org.freedesktop.systemd1"));
    }

    QString errorName;
    QString errorMessage;
    // The units that the bus asked to start.
    QStringList requests;

public Q_SLOTS:
    void onActivationRequest(const QString &unit)
    {
        requests << unit;
        QDBusMessage failure = QDBusMessage::createTargetedSignal(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/systemd1"),
            QStringLiteral("org.freedesktop.systemd1.Activator"), QStringLiteral("ActivationFailure"));
        failure << unit << errorName << errorMessage.arg(unit);
        m_bus.send(failure);
    }

private:
    QDBusConnection m_bus;
};

const QStringList kShiftA{QStringLiteral("key 42 down"), QStringLiteral("key 30 down"), QStringLiteral("key 30 up"),
                          QStringLiteral("key 42 up")};
const QStringList kPrime{QStringLiteral("key 42 down"), QStringLiteral("key 42 up")};
// A new session asked for, primed, and one B pressed on it.
const QStringList kFreshSessionB{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices types=1 persist_mode=2"),
                                 QStringLiteral("Start"), QStringLiteral("key 42 down"), QStringLiteral("key 42 up"),
                                 QStringLiteral("key 48 down"), QStringLiteral("key 48 up")};

class PortalKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<test::PrivateBus>();
        if (!bus->problem().isEmpty())
            BRIMTILE_SKIP() << "no private session bus: " << bus->problem().toStdString();
        newPortal();
    }

    // The portal on the bus, and the presser of an app over it.
    void serve()
    {
        ASSERT_TRUE(portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        waitForFreePortalName();
        ASSERT_TRUE(portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // A bus of its own in place of the fixture's, which starts the portal
    // (and nothing else) from the .service file written into services; how
    // says whether it runs the file's Exec or asks systemd. Returns the
    // file's path.
    QString busStartingThePortal(const QTemporaryDir &services, const QByteArray &serviceLines,
                                 test::PrivateBus::Activation how = test::PrivateBus::Activation::Direct)
    {
        const QString serviceFile = services.filePath(QStringLiteral("org.freedesktop.portal.Desktop.service"));
        test::writeFile(serviceFile, "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\n" + serviceLines);
        portalLeaves();
        bus = std::make_unique<test::PrivateBus>(services.path(), how);
        if (bus->problem().isEmpty())
            observer = std::make_unique<QDBusConnection>(bus->connect());
        return serviceFile;
    }

    // The portal leaves the bus (its process ended): its connection closes.
    void portalLeaves()
    {
        const QString name = portalBus->name();
        portal.reset();
        portalBus.reset();
        QDBusConnection::disconnectFromBus(name);
    }

    // Waits until no connection owns the portal's name: the bus frees it only
    // once it has seen the last portal's connection close, so a portal served
    // next would otherwise be refused the name.
    void waitForFreePortalName()
    {
        if (!observer)
            observer = std::make_unique<QDBusConnection>(bus->connect());
        ASSERT_TRUE(test::waitUntil([this] {
            return !observer->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")).value();
        }));
    }

    // A portal of its own connection, not yet on the bus.
    void newPortal()
    {
        portalBus = std::make_unique<QDBusConnection>(bus->connect());
        portal = std::make_unique<RecordingPortal>(*portalBus);
    }

    // For the next case of a table: no app, a fresh portal not yet served.
    void nextCase()
    {
        presser.reset();
        keyboard.reset();
        portalLeaves();
        newPortal();
    }

    // Signals sent by another program on the bus, as the portal would send them.
    void spoof(const QString &path, const QString &interface, const QString &name, const QVariantList &arguments)
    {
        if (!spoofer)
            spoofer = std::make_unique<QDBusConnection>(bus->connect());
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        ASSERT_TRUE(spoofer->send(signal));
    }

    void makePresser()
    {
        keyboard = std::make_shared<PortalRemoteKeyboard>(bus->connect(), &defaults, callClock);
        presser = std::make_unique<KeyPresser>(nullptr, keyboard, clock);
    }

    // Presses a shortcut without waiting; the answer lands in the returned slot.
    std::shared_ptr<std::optional<ActionResult>> pressLater(quint16 keyCode, quint64 modifiers)
    {
        auto answer = std::make_shared<std::optional<ActionResult>>();
        presser->press(keyCode, modifiers, [answer](ActionResult result) { *answer = std::move(result); });
        return answer;
    }

    bool waitForCall(const QString &call)
    {
        return test::waitUntil([&] { return portal->calls.contains(call); });
    }

    // Nothing counts as refused: the row offers asking, and the next press
    // asks again, is allowed, and its keys arrive on a fresh session.
    void expectTheNextPressAsksAgain()
    {
        EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);
        EXPECT_TRUE(presser->canAsk());
        portal->calls.clear();
        const auto next = pressLater(11, 0);
        ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
        portal->answerStart(0);
        EXPECT_EQ(answerOf(next), std::nullopt);
        EXPECT_EQ(portal->calls, kFreshSessionB);
    }

    // Waits for the answer, advancing the app's clock past the pause that
    // primes a fresh session.
    ActionResult answerOf(const std::shared_ptr<std::optional<ActionResult>> &answer)
    {
        test::waitUntil([&] {
            clock.advance(KeyPresser::kPrimePause);
            return answer->has_value();
        });
        return answer->value_or(ActionFailure::failed(QStringLiteral("no answer")));
    }

    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<RecordingPortal> portal;
    std::unique_ptr<QDBusConnection> spoofer;
    std::unique_ptr<QDBusConnection> observer; // asks the bus who owns a name
    // The presser's clock, and the one of the keyboard's limit on the
    // portal's calls (the app has one for both; apart here so that moving
    // on the presses' pauses never runs out a call's limit).
    FakeClock clock;
    FakeClock callClock;
    FakeUserDefaults defaults;
    std::shared_ptr<PortalRemoteKeyboard> keyboard;
    std::unique_ptr<KeyPresser> presser;
};

TEST_F(PortalKeys, FirstPressAsksThenPrimesTheSessionAndPressesInOrder)
{
    serve();
    portal->restoreTokenToGive = QStringLiteral("token-1");
    makePresser();
    EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);
    EXPECT_TRUE(presser->canAsk());

    const auto first = pressLater(0, kModifierShift);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    EXPECT_EQ(presser->access(), KeyPresser::Access::Asking);
    EXPECT_FALSE(first->has_value()) << "answered before the user did";
    // A second tap while the desktop asks waits too.
    const auto second = pressLater(11, 0);
    portal->answerStart(0);

    EXPECT_EQ(answerOf(first), std::nullopt);
    EXPECT_EQ(answerOf(second), std::nullopt);
    QStringList expected{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices types=1 persist_mode=2"),
                         QStringLiteral("Start")};
    // The fresh session gets one lone Shift tap before its first shortcut.
    expected << kPrime << kShiftA << QStringLiteral("key 48 down") << QStringLiteral("key 48 up");
    EXPECT_EQ(portal->calls, expected);
    EXPECT_EQ(presser->access(), KeyPresser::Access::Allowed);
    EXPECT_EQ(defaults.string(PortalRemoteKeyboard::kRestoreTokenKey), QStringLiteral("token-1"));

    // The same session later: no new session, no second priming.
    portal->calls.clear();
    EXPECT_EQ(answerOf(pressLater(0, kModifierShift)), std::nullopt);
    EXPECT_EQ(portal->calls, kShiftA);
}

TEST_F(PortalKeys, AStoredRestoreTokenGoesWithTheDeviceChoice)
{
    serve();
    defaults.setString(PortalRemoteKeyboard::kRestoreTokenKey, QStringLiteral("kept-token"));
    makePresser();
    presser->requestAccess();
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    EXPECT_EQ(portal->calls.value(1), QStringLiteral("SelectDevices types=1 persist_mode=2 restore_token=kept-token"));
    portal->answerStart(0);
    EXPECT_TRUE(test::waitUntil([&] { return presser->canPress(); }));
    // A portal that returns no new token leaves the kept one alone.
    EXPECT_EQ(defaults.string(PortalRemoteKeyboard::kRestoreTokenKey), QStringLiteral("kept-token"));
}

TEST_F(PortalKeys, AClosedSessionIsAskedForAgainByTheNextPress)
{
    serve();
    makePresser();
    presser->requestAccess();
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    portal->answerStart(0);
    EXPECT_EQ(answerOf(pressLater(0, kModifierShift)), std::nullopt);

    portal->closeSession();
    ASSERT_TRUE(test::waitUntil([&] { return presser->access() == KeyPresser::Access::NotAsked; }));
    portal->calls.clear();
    const auto again = pressLater(0, kModifierShift);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    portal->answerStart(0);
    EXPECT_EQ(answerOf(again), std::nullopt);
    QStringList expected{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices types=1 persist_mode=2"),
                         QStringLiteral("Start")};
    // A new session is primed again.
    expected << kPrime << kShiftA;
    EXPECT_EQ(portal->calls, expected);
}

TEST_F(PortalKeys, ARefusalIsNotAskedAgainUntilTheUserAsks)
{
    serve();
    makePresser();
    const auto refused = pressLater(0, 0);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    portal->answerStart(1);
    EXPECT_EQ(answerOf(refused), ActionFailure::unavailable(KeyPresser::noPermissionMessage()));
    EXPECT_EQ(presser->access(), KeyPresser::Access::Refused);
    EXPECT_TRUE(presser->canAsk());
    // The refused session is let go.
    ASSERT_TRUE(waitForCall(QStringLiteral("Close")));

    portal->calls.clear();
    EXPECT_EQ(test::pressKeys(*presser, 0, 0), ActionFailure::unavailable(KeyPresser::noPermissionMessage()));
    test::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(portal->calls.isEmpty()) << portal->calls.join(QLatin1Char(',')).toStdString();

    // The row's button asks again.
    presser->requestAccess();
    EXPECT_EQ(presser->access(), KeyPresser::Access::Asking);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    portal->answerStart(0);
    EXPECT_TRUE(test::waitUntil([&] { return presser->canPress(); }));
}

// The desktop ends a step of the asking "in some other way" (a Response of
// 2: its backend failed), or answers a call with an error that says no more
// than that it failed: the press is answered as failed, not refused, what the
// portal made is closed, and the next press asks again and its keys arrive.
// Only the user's no (a Response of 1, the portal's NotAllowed) sticks until
// the user asks again.
TEST_F(PortalKeys, OnlyTheUsersNoSticksAFailureOfTheDesktopIsAskedAgain)
{
    struct Case {
        const char *name;
        const char *responseOn; // the step whose Response is code
        uint code;
        const char *errorOn; // or the call that the portal answers with errorName
        const char *errorName;
        bool refused;
    };
    const Case cases[] = {
        {"startEndsOtherwise", "Start", 2, "", "", false},
        {"selectDevicesEndsOtherwise", "SelectDevices", 2, "", "", false},
        {"createSessionFails", "", 0, "CreateSession", "org.freedesktop.portal.Error.Failed", false},
        {"anErrorOfNoKnownName", "", 0, "SelectDevices", "org.example.Unheard", false},
        {"startCancelled", "Start", 1, "", "", true},
        {"createSessionNotAllowed", "", 0, "CreateSession", "org.freedesktop.portal.Error.NotAllowed", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool onStart = c.responseOn == QLatin1String("Start");
        if (!onStart) {
            portal->responseOn = QString::fromLatin1(c.responseOn);
            portal->responseCode = c.code;
        }
        portal->errorOn = QString::fromLatin1(c.errorOn);
        portal->errorName = QString::fromLatin1(c.errorName);
        serve();
        makePresser();
        const auto first = pressLater(0, 0);
        if (onStart) {
            ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
            portal->answerStart(c.code);
        }
        ASSERT_TRUE(test::waitUntil([&] { return first->has_value(); }, std::chrono::seconds(3)));
        ASSERT_TRUE(waitForCall(QStringLiteral("Close"))) << "what the portal made is left open";
        portal->responseOn.clear();
        portal->errorOn.clear();
        portal->calls.clear();
        if (c.refused) {
            EXPECT_EQ(**first, ActionFailure::unavailable(KeyPresser::noPermissionMessage()));
            EXPECT_EQ(presser->access(), KeyPresser::Access::Refused);
            EXPECT_EQ(test::pressKeys(*presser, 11, 0), ActionFailure::unavailable(KeyPresser::noPermissionMessage()));
            test::spin(std::chrono::milliseconds(100));
            EXPECT_TRUE(portal->calls.isEmpty())
                << "a refusal was asked again: " << portal->calls.join(QLatin1Char(',')).toStdString();
        } else {
            EXPECT_EQ(**first, ActionFailure::failed(KeyPresser::desktopFailedMessage()));
            expectTheNextPressAsksAgain();
        }
        nextCase();
    }
}

// The portal is installed (the bus starts it on demand, from a .service
// file) but its process fails at once this time; later it starts. The first
// press is answered at once (the calls' limit never runs out on the test's
// clock) as a desktop that failed to open its keyboard control, not as one
// that did not answer in time nor as a desktop without the portal; the next
// press, of the same app, asks the portal that came up, and its keys arrive.
TEST_F(PortalKeys, APortalThatFailsToStartIsAskedAgainByTheNextPress)
{
    QTemporaryDir services;
    ASSERT_TRUE(services.isValid());
    const QString serviceFile = busStartingThePortal(services, "Exec=/bin/false\n");
    if (!bus->problem().isEmpty())
        BRIMTILE_SKIP() << "no private session bus: " << bus->problem().toStdString();
    // The portal the bus starts is no child of the test: ended by its id.
    const std::unique_ptr<void, std::function<void(void *)>> endPortal(this, [this](void *) {
        const QDBusReply<uint> pid =
            observer->interface()->servicePid(QStringLiteral("org.freedesktop.portal.Desktop"));
        if (pid.isValid() && pid.value() > 0)
            ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
    });

    makePresser();
    const auto failed = pressLater(0, kModifierShift);
    ASSERT_TRUE(test::waitUntil([&] { return failed->has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(**failed, ActionFailure::failed(KeyPresser::desktopFailedMessage()));
    EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);
    EXPECT_TRUE(presser->canAsk());

    const QString log = services.filePath(QStringLiteral("portal.log"));
    const QString exec = QStringLiteral("exec env DBUS_SESSION_BUS_ADDRESS='%1' '%2' --portal allow > '%3'")
                             .arg(bus->address(), QStringLiteral(BRIMTILE_FAKE_DESKTOP_SERVICES), log);
    test::writeFile(serviceFile, "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/sh -c \""
                                     + exec.toUtf8() + "\"\n");
    const QDBusMessage reload = observer->call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    ASSERT_NE(reload.type(), QDBusMessage::ErrorMessage) << reload.errorMessage().toStdString();

    const auto next = pressLater(0, kModifierShift);
    // The bus starts the portal's process now, which takes its time on a
    // busy machine: the consent is waited for without moving the app's
    // clock, which would run out the asking's limit (the portal allows at
    // once).
    ASSERT_TRUE(test::waitUntil([&] { return presser->canPress(); }, std::chrono::seconds(30)))
        << "the portal the bus started did not allow";
    EXPECT_EQ(answerOf(next), std::nullopt);
    const QStringList expected = QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices"),
                                             QStringLiteral("Start")}
                                 + kPrime + kShiftA;
    QStringList lines;
    test::waitUntil([&] {
        lines = QString::fromUtf8(test::readFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("ready"));
        return lines.size() >= expected.size();
    });
    EXPECT_EQ(lines, expected);
}

// The session bus asks systemd to start the portal's unit (dbus-daemon on
// a systemd user session), and systemd refuses at once: dbus-daemon hands
// systemd's error to the app as it is. A unit that is missing or masked is a
// desktop without the portal: the tap says that shortcuts cannot be pressed
// here, and nothing is asked again. A refusal that passes (a stop of the unit
// under way) failed this time: the tap says that the desktop could not open
// its keyboard control, and the next tap asks systemd again.
TEST_F(PortalKeys, APortalUnitThatSystemdRefusesIsMissingOnlyUntilTheSystemChanges)
{
    struct Case {
        const char *errorName;
        const char *errorMessage; // systemd 252's words; %1 is the unit
        bool missing;
    };
    const Case cases[] = {
        {"org.freedesktop.systemd1.NoSuchUnit", "Unit %1 not found.", true},
        {"org.freedesktop.systemd1.UnitMasked", "Unit %1 is masked.", true},
        {"org.freedesktop.systemd1.TransactionIsDestructive",
         "Transaction for %1/start is destructive (%1 has 'stop' job queued, but 'start' is included in transaction).",
         false},
    };
    QTemporaryDir services;
    ASSERT_TRUE(services.isValid());
    busStartingThePortal(services, "Exec=/bin/false\nSystemdService=xdg-desktop-portal.service\n",
                         test::PrivateBus::Activation::Systemd);
    if (!bus->problem().isEmpty())
        BRIMTILE_SKIP() << "no private session bus: " << bus->problem().toStdString();
    RefusingSystemd systemd(bus->connect());
    ASSERT_TRUE(systemd.serve());
    const ActionResult failed = ActionFailure::failed(KeyPresser::desktopFailedMessage());
    const ActionResult impossible = ActionFailure::unavailable(KeyPresser::impossibleMessage());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errorName);
        systemd.errorName = QString::fromLatin1(c.errorName);
        systemd.errorMessage = QString::fromLatin1(c.errorMessage);
        systemd.requests.clear();
        makePresser();
        const auto first = pressLater(0, kModifierShift);
        ASSERT_TRUE(test::waitUntil([&] { return first->has_value(); }));
        // systemd records a request before it refuses: none comes later.
        const qsizetype asked = systemd.requests.size();
        EXPECT_GE(asked, 1);
        EXPECT_EQ(systemd.requests.value(0), QStringLiteral("xdg-desktop-portal.service"));
        EXPECT_EQ(**first, c.missing ? impossible : failed);
        EXPECT_EQ(presser->access(), c.missing ? KeyPresser::Access::Impossible : KeyPresser::Access::NotAsked);
        EXPECT_EQ(presser->canAsk(), !c.missing);

        const auto next = pressLater(11, 0);
        ASSERT_TRUE(test::waitUntil([&] { return next->has_value(); }));
        EXPECT_EQ(**next, c.missing ? impossible : failed);
        if (!c.missing) {
            EXPECT_EQ(systemd.requests.size(), asked + 1) << "the next tap did not ask systemd again";
        }
        presser.reset();
        keyboard.reset();
    }
}

TEST_F(PortalKeys, AskingStopsAtItsTimeLimitAndAsksAgainLater)
{
    serve();
    makePresser();
    const auto waiting = pressLater(0, 0);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    clock.advance(KeyPresser::kConsentWait - std::chrono::milliseconds(1));
    EXPECT_FALSE(waiting->has_value());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting->has_value());
    EXPECT_EQ(**waiting, ActionFailure::unavailable(KeyPresser::noPermissionMessage()));
    // Not a refusal: the row offers asking again, and the desktop is told
    // to drop the session it was asking for.
    EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);
    EXPECT_TRUE(presser->canAsk());
    EXPECT_TRUE(waitForCall(QStringLiteral("Close")));

    // A consent given after the time limit is for a session that is gone.
    portal->answerStart(0);
    test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);

    // The next press asks anew, and its keys go to the new session.
    portal->calls.clear();
    const auto again = pressLater(0, 0);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    portal->answerStart(0);
    EXPECT_EQ(answerOf(again), std::nullopt);
    const QStringList keys = kPrime + QStringList{QStringLiteral("key 30 down"), QStringLiteral("key 30 up")};
    EXPECT_EQ(portal->calls.mid(3), keys);
}

// The portal's process ends (a crash, a restart) while it asks, or while a
// press's keys are on their way: the press is answered at once, nothing
// counts as refused, and the portal that takes the name next is asked, by
// the next press or by the row's button.
TEST_F(PortalKeys, APortalThatLeavesIsAskedAgainWhenAnotherComesBack)
{
    struct Case {
        const char *name;
        bool started; // the portal leaves after consenting, a key on its way
        bool rowAsks; // the row's button asks next, not a press
    };
    for (const Case &c : {Case{"leavesWhileAsking", false, false}, Case{"leavesWhileSending", true, true}}) {
        SCOPED_TRACE(c.name);
        serve();
        makePresser();
        std::shared_ptr<std::optional<ActionResult>> waiting;
        if (c.started) {
            presser->requestAccess();
            ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
            portal->answerStart(0);
            ASSERT_TRUE(test::waitUntil([&] { return presser->canPress(); }));
            portal->holdKeys = true;
            waiting = pressLater(0, kModifierShift);
            ASSERT_TRUE(waitForCall(QStringLiteral("key 42 down")));
        } else {
            waiting = pressLater(0, kModifierShift);
            ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
        }

        portalLeaves();
        ASSERT_TRUE(test::waitUntil([&] { return waiting->has_value(); }, std::chrono::seconds(3)))
            << "the press waits for a portal that is gone";
        EXPECT_EQ(**waiting, ActionFailure::unavailable(KeyPresser::noAnswerMessage()));
        EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);
        EXPECT_TRUE(presser->canAsk());

        newPortal();
        serve();
        std::shared_ptr<std::optional<ActionResult>> next;
        if (c.rowAsks)
            presser->requestAccess();
        else
            next = pressLater(11, 0);
        ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
        portal->answerStart(0);
        if (!next)
            next = pressLater(11, 0);
        EXPECT_EQ(answerOf(next), std::nullopt);
        EXPECT_EQ(portal->calls, kFreshSessionB);
        nextCase();
    }
}

// Three presses queued behind one whose keys wait for the desktop, when the
// session ends: by the desktop closing it, or by a key it refuses as from a
// session it does not know. All three are answered at once; the keys of none
// of them go out later, in the session that the next consent starts.
TEST_F(PortalKeys, ASessionThatEndsAnswersEveryQueuedPressAndSendsNoLateKeys)
{
    struct Case {
        const char *name;
        bool closed; // else a key is refused
    };
    for (const Case &c : {Case{"closedByTheDesktop", true}, Case{"keyRefused", false}}) {
        SCOPED_TRACE(c.name);
        serve();
        makePresser();
        presser->requestAccess();
        ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
        portal->answerStart(0);
        EXPECT_EQ(answerOf(pressLater(11, 0)), std::nullopt);

        portal->holdKeys = true;
        portal->refuseKeys = !c.closed;
        portal->calls.clear();
        QList<std::shared_ptr<std::optional<ActionResult>>> queued;
        for (const quint16 key : {quint16(0), quint16(1), quint16(2)})
            queued << pressLater(key, kModifierShift);
        if (c.closed) {
            ASSERT_TRUE(waitForCall(QStringLiteral("key 42 down")));
            portal->closeSession();
        }
        ASSERT_TRUE(test::waitUntil([&] {
            return std::all_of(queued.begin(), queued.end(), [](const auto &answer) { return answer->has_value(); });
        }, std::chrono::seconds(3))) << "a queued press was left waiting";
        for (const auto &answer : queued)
            EXPECT_EQ(**answer, ActionFailure::unavailable(KeyPresser::noPermissionMessage()));
        EXPECT_EQ(portal->calls, QStringList{QStringLiteral("key 42 down")});
        EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);

        // The held reply arrives late; the next press asks again and sends
        // its own keys only.
        portal->holdKeys = false;
        portal->refuseKeys = false;
        portal->releaseKeys();
        portal->calls.clear();
        const auto next = pressLater(11, 0);
        ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
        portal->answerStart(0);
        EXPECT_EQ(answerOf(next), std::nullopt);
        test::spin(std::chrono::milliseconds(100));
        EXPECT_EQ(portal->calls, kFreshSessionB);
        nextCase();
    }
}

// Only the portal speaks for its requests and its session: the same
// signals from another program on the bus change nothing, nor does an
// answer on a handle that the portal did not return.
TEST_F(PortalKeys, OnlyThePortalAnswersOnTheHandlesItReturned)
{
    serve();
    portal->otherHandles = true;
    makePresser();
    const auto waiting = pressLater(0, 0);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    ASSERT_TRUE(portal->pendingStart);
    EXPECT_TRUE(portal->pendingStart->contains(QLatin1String("/elsewhere/")));
    // Again and again, so that some reach the app once it listens on the
    // returned handle.
    for (int i = 0; i < 15; ++i) {
        spoof(*portal->pendingStart, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
              {uint(0), QVariantMap{{QStringLiteral("devices"), uint(1)}}});
        test::spin(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(presser->access(), KeyPresser::Access::Asking) << "a stranger's consent was taken";
    EXPECT_FALSE(waiting->has_value());

    portal->answerStart(0);
    EXPECT_EQ(answerOf(waiting), std::nullopt);
    spoof(portal->lastSession, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
          {QVariantMap()});
    test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(presser->access(), KeyPresser::Access::Allowed) << "a stranger closed the session";

    portal->closeSession();
    EXPECT_TRUE(test::waitUntil([&] { return presser->access() == KeyPresser::Access::NotAsked; }));
}

// No portal that can be started, a portal without the remote desktop (as
// sway's), or one without a keyboard: impossible, whether the first call
// finds it out or the look taken when the app starts.
TEST_F(PortalKeys, WithoutTheKeyboardPortalNothingIsAskedAndTheAnswerSaysWhy)
{
    struct Case {
        const char *name;
        bool served;
        bool remoteDesktop;
        uint deviceTypes;
    };
    for (const Case &c : {Case{"noPortal", false, true, 7}, Case{"noRemoteDesktop", true, false, 7},
                          Case{"noKeyboard", true, true, 2}}) {
        SCOPED_TRACE(c.name);
        portal->deviceTypes = c.deviceTypes;
        PortalWithoutRemoteDesktop without(*portalBus);
        if (c.served && c.remoteDesktop) {
            serve();
        } else if (c.served) {
            ASSERT_TRUE(portalBus->registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &without));
            waitForFreePortalName();
            ASSERT_TRUE(portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        }
        makePresser();
        presser->requestAccess();
        ASSERT_TRUE(test::waitUntil([&] { return presser->access() == KeyPresser::Access::Impossible; }));
        EXPECT_FALSE(presser->canAsk());
        EXPECT_EQ(test::pressKeys(*presser, 0, 0), ActionFailure::unavailable(KeyPresser::impossibleMessage()));
        EXPECT_FALSE(portal->calls.contains(QStringLiteral("CreateSession")));
        // Nor is it asked later: the first call's answer stands.
        presser->requestAccess();
        EXPECT_EQ(presser->access(), KeyPresser::Access::Impossible);
        portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        nextCase();
    }
}

// The portal was there when the app started and is gone by the first press
// (it ended, and nothing starts it again): not a refusal, nor a desktop
// without the portal. The press says the desktop did not answer, and the
// portal that comes back is asked by the next press.
TEST_F(PortalKeys, APortalGoneBeforeTheFirstPressIsAskedAgainWhenItComesBack)
{
    serve();
    makePresser();
    // The look the app takes at start has seen it.
    test::spin(std::chrono::milliseconds(100));
    portalLeaves();
    newPortal();
    const auto gone = pressLater(0, 0);
    ASSERT_TRUE(test::waitUntil([&] { return gone->has_value(); }, std::chrono::seconds(3)));
    EXPECT_EQ(**gone, ActionFailure::unavailable(KeyPresser::noAnswerMessage()));
    EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);
    EXPECT_TRUE(presser->canAsk());

    serve();
    const auto next = pressLater(11, 0);
    ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
    portal->answerStart(0);
    EXPECT_EQ(answerOf(next), std::nullopt);
    EXPECT_EQ(portal->calls, kFreshSessionB);
}

// The portal hangs in one of its calls: at the calls' own limit (not the
// bus's 25 s) the press is answered as one the desktop did not answer, the
// session the portal had made is closed, and nothing counts as refused: the
// next press asks again and its keys arrive. The wait for the user's
// decision after Start is no call and is left to the presser's limit.
TEST_F(PortalKeys, ACallThePortalLeavesUnansweredEndsTheAttemptAtTheCallsLimit)
{
    using std::chrono::milliseconds;
    struct Case {
        const char *method;
        const char *call; // how the portal's record of the call starts
    };
    for (const Case &c : {Case{"CreateSession", "CreateSession"}, Case{"SelectDevices", "SelectDevices"},
                          Case{"Start", "Start"}, Case{"NotifyKeyboardKeycode", "key "}}) {
        SCOPED_TRACE(c.method);
        serve();
        makePresser();
        if (c.method == QLatin1String("NotifyKeyboardKeycode")) {
            presser->requestAccess();
            ASSERT_TRUE(waitForCall(QStringLiteral("Start")));
            portal->answerStart(0);
            ASSERT_TRUE(test::waitUntil([&] { return presser->canPress(); }));
        }
        portal->silentOn = QString::fromLatin1(c.method);
        portal->calls.clear();
        const auto waiting = pressLater(0, kModifierShift);
        ASSERT_TRUE(test::waitUntil([&] {
            return std::any_of(portal->calls.cbegin(), portal->calls.cend(),
                               [&](const QString &call) { return call.startsWith(QLatin1String(c.call)); });
        }));
        test::spin(milliseconds(50));
        callClock.advance(PortalRemoteKeyboard::kCallLimit - milliseconds(1));
        test::spin(milliseconds(50));
        EXPECT_FALSE(waiting->has_value()) << "answered before the limit";
        callClock.advance(milliseconds(1));
        ASSERT_TRUE(waiting->has_value());
        EXPECT_EQ(**waiting, ActionFailure::unavailable(KeyPresser::noAnswerMessage()));
        EXPECT_TRUE(waitForCall(QStringLiteral("Close"))) << "the session the portal made is left open";

        portal->silentOn.clear();
        expectTheNextPressAsksAgain();
        nextCase();
    }
}

// A portal that is slow to start (at login) stands for a while without
// answering its first call: here its process is stopped before the app
// starts and resumed once the first press is answered. The press is
// answered at the calls' limit, and the next one asks and is pressed.
TEST_F(PortalKeys, APortalStoppedForItsFirstAnswerCostsOneMoreAskAndNothingElse)
{
    using std::chrono::milliseconds;
    ASSERT_TRUE(bus->startServices({QStringLiteral("--portal"), QStringLiteral("allow")}));
    const auto pid = static_cast<pid_t>(bus->servicesPid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    bool resumed = false;
    const auto resume = [&] {
        if (!std::exchange(resumed, true))
            ::kill(pid, SIGCONT);
    };
    const std::unique_ptr<void, std::function<void(void *)>> resumeAtEnd(&resumed, [&](void *) { resume(); });

    makePresser();
    QElapsedTimer elapsed;
    elapsed.start();
    const auto stalled = pressLater(0, kModifierShift);
    test::spin(milliseconds(200));
    callClock.advance(PortalRemoteKeyboard::kCallLimit - milliseconds(1));
    test::spin(milliseconds(50));
    EXPECT_FALSE(stalled->has_value()) << "answered before the limit";
    callClock.advance(milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return stalled->has_value(); }, std::chrono::seconds(3)));
    std::printf("answered %lld ms after the press, the calls' limit run out on the test's clock\n",
                static_cast<long long>(elapsed.elapsed()));
    EXPECT_EQ(**stalled, ActionFailure::unavailable(KeyPresser::noAnswerMessage()));
    EXPECT_EQ(presser->access(), KeyPresser::Access::NotAsked);
    EXPECT_TRUE(presser->canAsk());

    resume();
    const auto next = pressLater(0, kModifierShift);
    EXPECT_EQ(answerOf(next), std::nullopt);
    const QStringList expected = QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices"),
                                             QStringLiteral("Start")}
                                 + kPrime + kShiftA;
    test::waitUntil([&] { return bus->serviceLines().size() >= expected.size(); });
    EXPECT_EQ(bus->serviceLines(), expected);
}

// The answers a call for the portal gets, as the buses word them
// (dbus-daemon 1.14 and the systemd 252 errors it hands on; dbus-broker 33 of
// Debian 12 and the later wording) and as the portal does: what each says of
// the portal. Only a timeout is a portal that did not answer; a start that
// failed at once is a failure, asked again; a unit that systemd will not
// start until the system changes is a missing portal; only the user's no is
// a refusal.
TEST(PortalKeysErrors, EachAnswerOfTheBusOrThePortalIsReadForWhatItSays)
{
    using Failure = PortalRemoteKeyboard::Failure;
    struct Case {
        const char *name;
        const char *message;
        bool portalSeen;
        bool property;
        Failure expected;
    };
    const Case cases[] = {
        // dbus-daemon: no .service file, a start that failed or took too long.
        {"org.freedesktop.DBus.Error.ServiceUnknown",
         "The name org.freedesktop.portal.Desktop was not provided by any .service files", false, true,
         Failure::Missing},
        {"org.freedesktop.DBus.Error.ServiceUnknown",
         "The name org.freedesktop.portal.Desktop was not provided by any .service files", true, false,
         Failure::Unanswered},
        {"org.freedesktop.DBus.Error.Spawn.ServiceNotFound", "Bus name not found in system service directory", false,
         true, Failure::Missing},
        {"org.freedesktop.DBus.Error.Spawn.ChildExited", "Process org.freedesktop.portal.Desktop exited with status 1",
         false, true, Failure::Failed},
        {"org.freedesktop.DBus.Error.Spawn.ChildSignaled", "Process org.freedesktop.portal.Desktop received signal 6",
         false, true, Failure::Failed},
        {"org.freedesktop.DBus.Error.Spawn.ExecFailed",
         "Failed to execute program /usr/libexec/xdg-desktop-portal: No such file or directory", false, true,
         Failure::Failed},
        {"org.freedesktop.DBus.Error.TimedOut",
         "Failed to activate service 'org.freedesktop.portal.Desktop': timed out (service_start_timeout=120000ms)",
         false, true, Failure::Unanswered},
        {"org.freedesktop.DBus.Error.NoReply", "Did not receive a reply.", true, false, Failure::Unanswered},
        {"org.freedesktop.DBus.Error.Timeout", "Connection timed out", true, false, Failure::Unanswered},
        // dbus-daemon handing on systemd's refusal to start the unit: the
        // unit is not there, masked, broken, or starts only as a dependency
        // (missing, whether a portal answered before or not); D-Bus going
        // down, or a stop of the unit under way, passes.
        {"org.freedesktop.systemd1.NoSuchUnit", "Unit xdg-desktop-portal.service not found.", false, true,
         Failure::Missing},
        {"org.freedesktop.systemd1.NoSuchUnit", "Unit xdg-desktop-portal.service not found.", true, false,
         Failure::Missing},
        {"org.freedesktop.systemd1.UnitMasked", "Unit xdg-desktop-portal.service is masked.", false, true,
         Failure::Missing},
        {"org.freedesktop.systemd1.UnitMasked", "Unit xdg-desktop-portal.service is masked.", true, false,
         Failure::Missing},
        {"org.freedesktop.systemd1.LoadFailed",
         "Unit xdg-desktop-portal.service failed to load properly, please adjust/correct and reload service manager: "
         "Invalid argument",
         false, true, Failure::Missing},
        {"org.freedesktop.systemd1.BadUnitSetting", "Unit xdg-desktop-portal.service has a bad unit file setting.",
         false, true, Failure::Missing},
        {"org.freedesktop.systemd1.OnlyByDependency",
         "Operation refused, xdg-desktop-portal.service may be requested by dependency only (it is configured to "
         "refuse manual start/stop).",
         false, true, Failure::Missing},
        {"org.freedesktop.systemd1.ShuttingDown", "Refusing activation, D-Bus is shutting down.", true, true,
         Failure::Failed},
        {"org.freedesktop.systemd1.TransactionIsDestructive",
         "Transaction for xdg-desktop-portal.service/start is destructive (xdg-desktop-portal.service has 'stop' job "
         "queued, but 'start' is included in transaction).",
         true, true, Failure::Failed},
        // dbus-broker 33: a start that failed, for a call and for StartServiceByName.
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "Could not activate remote peer: startup job failed.", false,
         true, Failure::Failed},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "Could not activate remote peer: unit failed.", false, true,
         Failure::Failed},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "Could not activate remote peer: startup job skipped.", false,
         true, Failure::Failed},
        {"org.freedesktop.DBus.Error.ServiceUnknown", "Could not activate remote peer: startup job failed.", false,
         true, Failure::Failed},
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer: activation request failed: a concurrent deactivation request is already in "
         "progress.",
         true, true, Failure::Failed},
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer: activation request cancelled: bus name was released.", true, false,
         Failure::Failed},
        // dbus-broker 33: systemd would not start the unit.
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer: activation request failed: unknown unit.", false, true, Failure::Missing},
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer: activation request failed: unit is masked.", true, true, Failure::Missing},
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer: activation request failed: unit is invalid.", false, true,
         Failure::Missing},
        {"org.freedesktop.DBus.Error.ServiceUnknown",
         "Could not activate remote peer: activation request failed: unknown unit.", false, true, Failure::Missing},
        // Later dbus-broker names the peer.
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer 'org.freedesktop.portal.Desktop': startup job failed", false, true,
         Failure::Failed},
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer 'org.freedesktop.portal.Desktop': activation request failed: unit is masked",
         false, true, Failure::Missing},
        {"org.freedesktop.DBus.Error.NameHasNoOwner",
         "Could not activate remote peer 'org.freedesktop.portal.Desktop': startup job skipped (hint: a Condition*= "
         "might not have been met)",
         false, true, Failure::Failed},
        // dbus-broker: a name nobody owns and nothing starts.
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "Destination does not exist", false, true, Failure::Missing},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "Destination does not exist", true, false, Failure::Unanswered},
        {"org.freedesktop.DBus.Error.ServiceUnknown", "The name is not activatable", false, true, Failure::Missing},
        // The portal without the remote desktop (GDBus's wording).
        {"org.freedesktop.DBus.Error.InvalidArgs", "No such interface “org.freedesktop.portal.RemoteDesktop”", true,
         true, Failure::Missing},
        {"org.freedesktop.DBus.Error.UnknownMethod", "No such method “CreateSession”", true, false,
         Failure::Missing},
        // The portal's own answers to a session call.
        {"org.freedesktop.portal.Error.NotAllowed", "Remote desktop not allowed", true, false, Failure::Refused},
        {"org.freedesktop.portal.Error.Failed", "Backend call failed", true, false, Failure::Failed},
        {"org.freedesktop.DBus.Error.InvalidArgs", "Invalid session", true, false, Failure::Failed},
        {"org.freedesktop.DBus.Error.AccessDenied", "Rejected send message", true, false, Failure::Failed},
        {"org.example.Unheard", "Something else", true, false, Failure::Failed},
    };
    const QMetaEnum names = QMetaEnum::fromType<Failure>();
    for (const Case &c : cases) {
        const QDBusError error(QDBusMessage::createError(QString::fromLatin1(c.name), QString::fromUtf8(c.message)));
        EXPECT_STREQ(names.valueToKey(int(PortalRemoteKeyboard::classify(error, c.portalSeen, c.property))),
                     names.valueToKey(int(c.expected)))
            << c.name << ": " << c.message << (c.portalSeen ? " (portal seen)" : "")
            << (c.property ? " (property)" : "");
    }
}

TEST(PortalKeysCodes, EveryMappedKeyHasAPhysicalKeyButTheOnesPCsLack)
{
    QList<quint16> missing;
    int mapped = 0;
    for (quint16 code = 0; code < 128; ++code) {
        const auto keysym = keysymForMacKeyCode(code);
        if (!keysym)
            continue;
        ++mapped;
        if (!evdevCodeForKeysym(*keysym))
            missing << code;
    }
    EXPECT_GE(mapped, 100);
    // Eisu (102) has no key on a PC keyboard.
    EXPECT_EQ(missing, QList<quint16>{102});
    EXPECT_EQ(evdevCodeForKeysym(*keysymForMacKeyCode(53)), 1u); // Escape
    EXPECT_EQ(evdevCodeForKeysym(*keysymForMacKeyCode(0)), 30u); // A
}

} // namespace

#include "test_portalkeys.moc"
