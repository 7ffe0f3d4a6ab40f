// The deck server over this desktop's real sound and idle-inhibitor
// backends, while the sound server and the screen saver take requests and
// never answer: the server keeps answering everyone else.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "actions/mediacontroller.h"
#include "actions/privatebus.h"
#include "api/apideck.h"
#include "platform/linux/dbusidleinhibitor.h"
#include "platform/linux/pulseaudiooutput.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::Deck;
using test::RawClient;

namespace {

// A sound server that takes connections and never answers, as a hung one.
class SilentSoundServer final {
public:
    SilentSoundServer()
    {
        m_server.listen(m_folder.filePath(QStringLiteral("native")));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *peer = m_server.nextPendingConnection())
                peer->setParent(&m_server);
        });
    }
    bool isListening() const { return m_server.isListening(); }
    // The address libpulse takes in PULSE_SERVER.
    QByteArray address() const { return "unix:" + m_server.fullServerName().toUtf8(); }

private:
    QTemporaryDir m_folder;
    QLocalServer m_server;
};

TEST(HungDesktopServices, OtherRequestsAreAnsweredMeanwhile)
{
    using namespace std::chrono_literals;
    test::PrivateBus bus;
    if (!bus.problem().isEmpty())
        BRIMTILE_SKIP() << "no private session bus: " << bus.problem().toStdString();
    ASSERT_TRUE(bus.startServices({QStringLiteral("--screensaver"), QStringLiteral("silent")}));
    SilentSoundServer sound;
    ASSERT_TRUE(sound.isListening());
    qputenv("PULSE_SERVER", sound.address());
    Deck deck({}, std::nullopt, [&](DesktopServices &services) {
        services.audio = std::make_shared<PulseAudioOutput>();
        services.inhibitor = std::make_shared<DBusIdleInhibitor>(bus.connect(), QDBusConnection(QStringLiteral("none")));
    });
    const QByteArray auth = Deck::bearer(deck.pairDevice());
    struct Case {
        const char *action;
        int status;
        std::string code;
        QString message;
    };
    const Case cases[] = {
        {"volume-up", 503, "unavailable", MediaController::noOutputMessage()},
        {"keep-awake", 500, "action_failed", ActionRunner::keepAwakeRefusedMessage()},
    };
    for (const Case &c : cases) {
        QElapsedTimer elapsed;
        elapsed.start();
        RawClient tap(deck.port());
        tap.send("POST /api/v1/actions/" + QByteArray(c.action) + "/run HTTP/1.1\r\nHost: mesa.local:7272\r\n" + auth
                 + "Content-Length: 0\r\n\r\n");
        // Long enough for the server to take the tap up.
        test::waitUntil([] { return false; }, 300ms);
        for (int i = 0; i < 3; ++i) {
            const auto list = deck.request("GET", "/api/v1/actions", {}, auth);
            EXPECT_EQ(list.status, 200) << c.action;
        }
        EXPECT_TRUE(tap.received().isEmpty()) << c.action << ": answered before the other requests";
        ASSERT_TRUE(tap.waitClosed(15s)) << c.action;
        // The answer came once the service's bound had passed.
        EXPECT_GE(elapsed.elapsed(), 1500) << c.action;
        const QByteArray answer = tap.received();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + QByteArray::number(c.status))) << answer.toStdString();
        const auto body = parseJson(test::afterHead(answer));
        ASSERT_TRUE(body) << answer.toStdString();
        EXPECT_EQ((*body)["error"]["code"], c.code) << c.action;
        EXPECT_EQ((*body)["error"]["message"], c.message.toStdString()) << c.action;
    }
    EXPECT_FALSE(deck.core->keepAwake().isActive());
}


} // namespace
