// The desktop's colour scheme through the Settings portal, against a portal
// of the test's own on a private session bus: the two ways of reading it
// (ReadOne, and Read whose answer is one variant deeper), the changes it
// signals, a portal that is missing, and one that answers late.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "actions/privatebus.h"
#include "platform/linux/portalcolorscheme.h"
#include "support/testsupport.h"

using namespace brimtile;
using Preference = ColorScheme::Preference;

namespace {

// offerPortal() puts the fake portal at this name and path, change() signals from the same path,
// and both read methods answer NotFound for another group.
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");

// org.freedesktop.portal.Settings as the real portals answer it: version 2
// has ReadOne, version 1 (Debian 12's) only Read.
class SettingsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // When false, ReadOne is still there and still logged, but answers UnknownMethod, the error
    // D-Bus gives for a method that does not exist.
    bool hasReadOne = true;
    // Only Read looks at this, so a test that wants silence must also turn hasReadOne off.
    bool silent = false; // answers only when the test says so
    uint scheme = 0;
    // Method and key in order of arrival, noted before a call is refused, so a failed ReadOne
    // counts too.
    QStringList calls;
    QList<QDBusMessage> held;

    explicit SettingsPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    void change(const QString &group, const QString &key, uint value)
    {
        // Stored before the signal goes out, so a read made on hearing it gets the new value.
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The QDBusVariant makes the argument a variant on the wire instead of a bare number. It
        // is one variant deep, like ReadOne's answer and unlike Read's.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    void answerHeld()
    {
        // The nesting matches Read's prompt answer: a variant holding a variant holding the
        // number. The number is the scheme at this moment, not the one when the call came in.
        for (const QDBusMessage &call : std::as_const(held))
            m_bus.send(call.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(scheme))))));
        // A call may be answered once only, so a second answerHeld() must not find it here.
        held.clear();
    }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &group, const QString &key)
    {
        calls << QStringLiteral("ReadOne ") + key;
        if (!hasReadOne) {
            // Once an error reply is sent, QtDBus ignores the slot's return value, so the empty
            // variant never reaches the caller.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method “ReadOne”"));
            return {};
        }
        if (group != kAppearance || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
            return {};
        }
        return QDBusVariant(scheme);
    }

    QDBusVariant Read(const QString &group, const QString &key)
    {
        calls << QStringLiteral("Read ") + key;
        if (group != kAppearance || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
            return {};
        }
        if (silent) {
            // Without this QtDBus would send the empty return value as the answer. The message is
            // kept because answerHeld() builds its reply from it.
            setDelayedReply(true);
            held << message();
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }

private:
    QDBusConnection m_bus;
};

class PortalScheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<test::PrivateBus>();
        // A fatal failure here keeps the test body from running, so no test goes on with a bus
        // that did not start.
        ASSERT_EQ(bus->problem(), QString());
        portalBus = std::make_unique<QDBusConnection>(bus->connect());
        portal = std::make_unique<SettingsPortal>(*portalBus);
    }

    // Kept out of SetUp so that a test can run with nobody behind the portal's name.
    void offerPortal()
    {
        // The object comes before the name: whoever sees the service on the bus can already call
        // it.
        ASSERT_TRUE(portalBus->registerObject(kPortalPath, portal.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus->registerService(kPortalService));
    }

    std::unique_ptr<PortalColorScheme> makeScheme()
    {
        return std::make_unique<PortalColorScheme>(bus->connect());
    }

    // Members go in reverse order, so the portal and its connection are gone before the bus they
    // use.
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<SettingsPortal> portal;
};

} // namespace

TEST_F(PortalScheme, ReadsWithReadOneOrWithReadOnAnOlderPortal)
{
    offerPortal();
    struct Case {
        bool hasReadOne;
        uint value;
        Preference preference;
    };
    // Both kinds of portal get the three known values; 7 stands for a value outside them, which
    // must read as no preference.
    const Case cases[] = {
        {true, 0, Preference::None},  {true, 1, Preference::Dark},  {true, 2, Preference::Light},
        {false, 0, Preference::None}, {false, 1, Preference::Dark}, {false, 2, Preference::Light},
        {true, 7, Preference::None},
    };
    for (const Case &c : cases) {
        portal->hasReadOne = c.hasReadOne;
        portal->scheme = c.value;
        portal->calls.clear();
        // A new reader for each row, made after the portal is set up and its log cleared. For
        // {false, 1}, ReadOne is refused, Read gives 1, the preference is Dark and the log holds
        // two calls.
        const auto scheme = makeScheme();
        EXPECT_FALSE(scheme->isSettled()) << "the answer comes later, not by blocking";
        ASSERT_TRUE(test::waitUntil([&] { return scheme->isSettled(); }));
        EXPECT_EQ(scheme->preference(), c.preference) << c.hasReadOne << " " << c.value;
        const QStringList expected = c.hasReadOne
            ? QStringList{QStringLiteral("ReadOne color-scheme")}
            : QStringList{QStringLiteral("ReadOne color-scheme"), QStringLiteral("Read color-scheme")};
        EXPECT_EQ(portal->calls, expected);
    }
}

TEST_F(PortalScheme, FollowsTheChangesThePortalSignalsAndOnlyRealOnes)
{
    offerPortal();
    portal->hasReadOne = false;
    portal->scheme = 2;
    const auto scheme = makeScheme();
    ASSERT_TRUE(test::waitUntil([&] { return scheme->isSettled(); }));
    ASSERT_EQ(scheme->preference(), Preference::Light);
    // Attached after the first answer, so the count starts at zero with the preference at Light.
    QSignalSpy changes(scheme.get(), &ColorScheme::preferenceChanged);

    portal->change(kAppearance, QStringLiteral("color-scheme"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return scheme->preference() == Preference::Dark; }));
    // Other settings, and the same value again, change nothing.
    portal->change(kAppearance, QStringLiteral("accent-color"), 2);
    portal->change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
    portal->change(kAppearance, QStringLiteral("color-scheme"), 1);
    // This real change also marks the end of the ignored ones: one sender's signals arrive in
    // order, so once None shows, the three before it have been handled.
    portal->change(kAppearance, QStringLiteral("color-scheme"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return scheme->preference() == Preference::None; }));
    // Light to Dark and Dark to None. Taking either foreign 2 for the scheme would have added a
    // change to Light.
    EXPECT_EQ(changes.count(), 2);
    portal->change(kAppearance, QStringLiteral("color-scheme"), 2);
    EXPECT_TRUE(test::waitUntil([&] { return scheme->preference() == Preference::Light; }));
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(PortalScheme, WithoutAPortalSettlesAtOnceWithNoPreference)
{
    QElapsedTimer timer;
    timer.start();
    const auto scheme = makeScheme();
    QSignalSpy settled(scheme.get(), &ColorScheme::settled);
    ASSERT_TRUE(test::waitUntil([&] { return scheme->isSettled(); }));
    // Settling sooner than the time limit shows that the missing service ended the wait, not the
    // timer.
    EXPECT_LT(timer.elapsed(), PortalColorScheme::kSettleMs) << "the bus says at once that nobody is there";
    EXPECT_EQ(scheme->preference(), Preference::None);
    EXPECT_EQ(settled.count(), 1);

    // Nor on no bus at all.
    PortalColorScheme unconnected(QDBusConnection(QStringLiteral("no-such-connection")));
    // Checked with no event loop run in between, so it must be settled by the end of its
    // constructor.
    EXPECT_TRUE(unconnected.isSettled());
    EXPECT_EQ(unconnected.preference(), Preference::None);
}

TEST_F(PortalScheme, ASlowPortalDoesNotHoldTheWindowsButItsAnswerStillCounts)
{
    offerPortal();
    portal->hasReadOne = false;
    portal->silent = true;
    portal->scheme = 1;
    QElapsedTimer timer;
    timer.start();
    const auto scheme = makeScheme();
    QSignalSpy settled(scheme.get(), &ColorScheme::settled);
    // Makes sure a Read is really pending, so that what follows is a wait for a late answer and
    // not for a missing portal.
    ASSERT_TRUE(test::waitUntil([&] { return !portal->held.isEmpty(); }));
    ASSERT_TRUE(settled.wait(PortalColorScheme::kSettleMs * 3));
    // The 50 ms of slack allow for a timer that fires slightly early.
    EXPECT_GE(timer.elapsed(), PortalColorScheme::kSettleMs - 50);
    EXPECT_EQ(scheme->preference(), Preference::None);

    portal->answerHeld();
    // The held answer carries 1, so the preference moves from None to Dark after settling, without
    // a second settled signal.
    EXPECT_TRUE(test::waitUntil([&] { return scheme->preference() == Preference::Dark; }));
    EXPECT_EQ(settled.count(), 1) << "settled once";
}

#include "test_colorscheme.moc"
