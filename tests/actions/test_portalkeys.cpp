// Shortcuts through the desktop's RemoteDesktop portal, against a recording
// portal of the test's own on a private session bus: the order of the calls,
// the consent and its refusal, the restore token, a session the desktop
// closes, and a desktop without the portal.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "actions/keypresser.h"
#include "actions/runnertestsupport.h"
#include "actions/privatebus.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeuserdefaults.h"
#include "platform/linux/portalremotekeyboard.h"
#include "platform/mackeymap.h"

using namespace brimtile;

namespace {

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
        calls << QStringLiteral("CreateSession");
        lastSession = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(sender(message), options.value(QStringLiteral("session_handle_token")).toString());
        const QString request = requestPath(message, options);
        respondLater(request, 0, {{QStringLiteral("session_handle"), lastSession}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath SelectDevices(const QDBusObjectPath &session, const QVariantMap &options,
                                  const QDBusMessage &message)
    {
        QString call = QStringLiteral("SelectDevices types=%1 persist_mode=%2")
                           .arg(options.value(QStringLiteral("types")).toUInt())
                           .arg(options.value(QStringLiteral("persist_mode")).toUInt());
        if (options.contains(QStringLiteral("restore_token")))
            call += QStringLiteral(" restore_token=") + options.value(QStringLiteral("restore_token")).toString();
        calls << call + (session.path() == lastSession ? QString() : QStringLiteral(" (unknown session)"));
        const QString request = requestPath(message, options);
        respondLater(request, 0, {});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath Start(const QDBusObjectPath &session, const QString &, const QVariantMap &options,
                          const QDBusMessage &message)
    {
        calls << QStringLiteral("Start") + (session.path() == lastSession ? QString() : QStringLiteral(" (unknown)"));
        pendingStart = requestPath(message, options);
        return QDBusObjectPath(*pendingStart);
    }

    void NotifyKeyboardKeycode(const QDBusObjectPath &session, const QVariantMap &, int keycode, uint state)
    {
        calls << QStringLiteral("key %1 %2").arg(keycode).arg(state ? "down" : "up")
                     + (session.path() == lastSession ? QString() : QStringLiteral(" (unknown session)"));
    }

private:
    static QString sender(const QDBusMessage &message)
    {
        return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    static QString requestPath(const QDBusMessage &message, const QVariantMap &options)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender(message), options.value(QStringLiteral("handle_token")).toString());
    }

    void respond(const QString &request, uint code, const QVariantMap &results)
    {
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << code << results;
        m_bus.send(response);
    }

    // After the method's own reply, as a portal does.
    void respondLater(const QString &request, uint code, const QVariantMap &results)
    {
        QTimer::singleShot(0, this, [this, request, code, results] { respond(request, code, results); });
    }

    QDBusConnection m_bus;
};

class PortalKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<test::PrivateBus>();
        if (!bus->problem().isEmpty())
            GTEST_SKIP() << "no private session bus: " << bus->problem().toStdString();
        portalBus = std::make_unique<QDBusConnection>(bus->connect());
        portal = std::make_unique<RecordingPortal>(*portalBus);
    }

    // The portal on the bus, and the presser of an app over it.
    void serve()
    {
        ASSERT_TRUE(portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    void makePresser()
    {
        keyboard = std::make_shared<PortalRemoteKeyboard>(bus->connect(), &defaults);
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
    FakeClock clock;
    FakeUserDefaults defaults;
    std::shared_ptr<PortalRemoteKeyboard> keyboard;
    std::unique_ptr<KeyPresser> presser;
};

const QStringList kShiftA{QStringLiteral("key 42 down"), QStringLiteral("key 30 down"), QStringLiteral("key 30 up"),
                          QStringLiteral("key 42 up")};
const QStringList kPrime{QStringLiteral("key 42 down"), QStringLiteral("key 42 up")};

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

TEST_F(PortalKeys, APressWaitsForTheAnswerOnlySoLong)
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
    // Still asking: an allowed answer after that serves later presses.
    portal->answerStart(0);
    EXPECT_EQ(answerOf(pressLater(0, 0)), std::nullopt);
}

TEST_F(PortalKeys, WithoutTheKeyboardPortalNothingIsAskedAndTheAnswerSaysWhy)
{
    struct Case {
        const char *name;
        bool served;
        uint deviceTypes;
    };
    for (const Case &c : {Case{"noPortal", false, 7}, Case{"noKeyboard", true, 2}}) {
        portal->deviceTypes = c.deviceTypes;
        if (c.served)
            serve();
        makePresser();
        presser->requestAccess();
        ASSERT_TRUE(test::waitUntil([&] { return presser->access() == KeyPresser::Access::Impossible; })) << c.name;
        EXPECT_FALSE(presser->canAsk()) << c.name;
        EXPECT_EQ(test::pressKeys(*presser, 0, 0), ActionFailure::unavailable(KeyPresser::impossibleMessage()))
            << c.name;
        EXPECT_FALSE(portal->calls.contains(QStringLiteral("Start"))) << c.name;
    }
}

TEST(PortalKeysSession, WaylandIsToldByTheSessionTypeOrTheDisplay)
{
    struct Case {
        const char *type;
        const char *display;
        bool wayland;
    };
    for (const Case &c : {Case{"wayland", "", true}, Case{"", "wayland-0", true}, Case{"x11", "", false},
                          Case{"tty", "", false}}) {
        QProcessEnvironment env;
        if (*c.type)
            env.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(c.type));
        if (*c.display)
            env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.display));
        EXPECT_EQ(isWaylandSession(env), c.wayland) << c.type << "/" << c.display;
    }
}

TEST(PortalKeysCodes, EveryMappedKeyHasAPhysicalKeyButTheOnesPCsLack)
{
    QList<quint16> missing;
    for (const quint16 code : mappedMacKeyCodes()) {
        if (!evdevCodeForKeysym(*keysymForMacKeyCode(code)))
            missing << code;
    }
    // Eisu (102) has no key on a PC keyboard.
    EXPECT_EQ(missing, QList<quint16>{102});
    EXPECT_EQ(evdevCodeForKeysym(*keysymForMacKeyCode(53)), 1u); // Escape
    EXPECT_EQ(evdevCodeForKeysym(*keysymForMacKeyCode(0)), 30u); // A
}

} // namespace

#include "test_portalkeys.moc"
