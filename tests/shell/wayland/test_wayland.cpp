// The real brimtile on a GNOME Wayland desktop of the test's own (mutter
// headless with Xwayland, the real desktop portal and its GNOME backend): a
// paired deck taps shortcut buttons over HTTP and the keys must arrive in the
// focused text field of a native Wayland window, after the desktop's consent
// dialog has been answered over the accessibility bus as a person would; a
// refusal answers "unavailable"; the text button never claims a copy that
// did not happen. Skips where the desktop's programs are not installed.
#include <gtest/gtest.h>

#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "shell/apptesting.h"
#include "shell/statusnotifierwatcher.h"
#include "shell/wayland/waylanddesktop.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace brimtile::test;

namespace {

// A shortcut button Shift+A, a plain B, a text button and play/pause.
const QByteArray kActions = R"({"revision":1,"actions":[
{"id":"shifta","label":"A","icon":{"glyph":"keyboard"},"color":"blue","kind":{"shortcut":{"keyCode":0,"modifiers":131072,"display":"⇧A"}}},
{"id":"keyb","label":"B","icon":{"glyph":"keyboard"},"color":"blue","kind":{"shortcut":{"keyCode":11,"modifiers":0,"display":"B"}}},
{"id":"copy","label":"Copiar","icon":{"glyph":"content_copy"},"color":"blue","kind":{"copyText":{"_0":"texto do deck"}}},
{"id":"play","label":"Play","icon":{"glyph":"play_circle"},"color":"blue","kind":{"media":{"_0":"playPause"}}}],
"icons":"material","language":"pt-BR"})";

class WaylandApp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QStringList missing = WaylandDesktop::missingPrograms();
        if (!missing.isEmpty()) {
            s_skip = new QString(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", ")));
            return;
        }
        s_desktop = new WaylandDesktop();
        if (!s_desktop->start()) {
            s_problem = new QString(s_desktop->problem());
            return;
        }
        // The test plays the desktop's panel, which holds tray items.
        s_watcher = new StatusNotifierWatcher();
        QDBusConnection panel = QDBusConnection::connectToBus(
            s_desktop->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), kPanel);
        if (!panel.registerObject(QStringLiteral("/StatusNotifierWatcher"), s_watcher,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                      | QDBusConnection::ExportAllProperties)
            || !panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
            s_problem = new QString(QStringLiteral("the panel could not take its name"));
    }

    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus(kPanel);
        delete s_watcher;
        s_watcher = nullptr;
        delete s_desktop;
        s_desktop = nullptr;
        delete s_skip;
        s_skip = nullptr;
        delete s_problem;
        s_problem = nullptr;
    }

    void SetUp() override
    {
        if (s_skip)
            GTEST_SKIP() << s_skip->toStdString();
        ASSERT_EQ(s_problem, nullptr) << s_problem->toStdString();

        // The app runs natively on the desktop's Wayland display, in the
        // desktop's session, with a paired deck and three buttons.
        const QProcessEnvironment session = s_desktop->environment();
        for (const QString &key : session.keys()) {
            if (key != QLatin1String("HOME") && !key.startsWith(QLatin1String("XDG_")))
                app.environment().insert(key, session.value(key));
        }
        for (const char *key : {"XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"})
            app.environment().insert(QString::fromLatin1(key), session.value(QString::fromLatin1(key)));
        app.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        app.environment().insert(QStringLiteral("LANGUAGE"), QStringLiteral("pt_BR"));
        app.environment().insert(QStringLiteral("BRIMTILE_LOGIN_START"), QStringLiteral("1"));
        token = seedDevice(app);
        writeFile(app.dataFolder() + QStringLiteral("/actions.json"), kActions);
        ASSERT_TRUE(app.start()) << app.errorOutput().toStdString();
        // Started at login with a tray to hold its item, the app stays in the
        // background with no window, as it does on a desktop.
        ASSERT_TRUE(app.waitForLog("started at login")) << app.errorOutput().toStdString();
        openField();
    }

    void openField()
    {
        window = s_desktop->run(QStringLiteral(BRIMTILE_TYPING_WINDOW), {},
                                environmentWith(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")));
        field = std::make_unique<ProcessLines>(window);
        ASSERT_TRUE(field->waitFor(QStringLiteral("platform:wayland"))) << field->lines().join('\n').toStdString();
        ASSERT_TRUE(field->waitFor(QStringLiteral("active"))) << "the field's window did not get the focus";
    }

    void TearDown() override
    {
        if (window) {
            window->kill();
            window->waitForFinished(3000);
        }
        if (app.isRunning())
            app.stop(SIGTERM);
    }

    static QProcessEnvironment environmentWith(const QString &key, const QString &value)
    {
        QProcessEnvironment env;
        env.insert(key, value);
        return env;
    }

    // Taps a button as the deck does; the status and the body's error.
    CurlResult tap(const QString &actionID)
    {
        return curl({QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                     QStringLiteral("Authorization: Bearer ") + token,
                     app.baseURL() + QStringLiteral("/api/v1/actions/") + actionID + QStringLiteral("/run")});
    }

    // Taps a button without waiting for the answer: a curl of its own, which
    // prints the body and then the status on a line of its own.
    std::unique_ptr<QProcess> tapLater(const QString &actionID)
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("curl"),
                       {QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("70"), QStringLiteral("-w"),
                        QStringLiteral("\n%{http_code}"), QStringLiteral("-X"), QStringLiteral("POST"),
                        QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token,
                        app.baseURL() + QStringLiteral("/api/v1/actions/") + actionID + QStringLiteral("/run")});
        return process;
    }

    static CurlResult answerOf(QProcess &tap)
    {
        CurlResult result;
        const QByteArray out = tap.readAllStandardOutput();
        const qsizetype end = out.lastIndexOf('\n');
        result.body = out.left(end);
        result.status = out.mid(end + 1).toInt();
        return result;
    }

    // Answers the consent dialog in the background: "Share" or "Cancel"
    // (or "None": waits until it shows and leaves it open).
    QProcess *answerConsent(const QString &answer)
    {
        return s_desktop->run(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(BRIMTILE_ATSPI_CONSENT), answer, QStringLiteral("40")});
    }

    static QString errorCode(const CurlResult &result)
    {
        const QJsonObject error = QJsonDocument::fromJson(result.body).object().value(QStringLiteral("error")).toObject();
        return error.value(QStringLiteral("code")).toString();
    }

    static QString errorMessage(const CurlResult &result)
    {
        const QJsonObject error = QJsonDocument::fromJson(result.body).object().value(QStringLiteral("error")).toObject();
        return error.value(QStringLiteral("message")).toString();
    }

    QString fieldText()
    {
        QString text;
        for (const QString &line : field->lines()) {
            if (line.startsWith(QLatin1String("text:")))
                text = line.mid(5);
        }
        return text;
    }

    static inline const QString kPanel = QStringLiteral("wayland-test-panel");
    static WaylandDesktop *s_desktop;
    static StatusNotifierWatcher *s_watcher;
    static QString *s_skip;
    static QString *s_problem;

    AppUnderTest app;
    QString token;
    QProcess *window = nullptr;
    std::unique_ptr<ProcessLines> field;
};

WaylandDesktop *WaylandApp::s_desktop = nullptr;
StatusNotifierWatcher *WaylandApp::s_watcher = nullptr;
QString *WaylandApp::s_skip = nullptr;
QString *WaylandApp::s_problem = nullptr;

TEST_F(WaylandApp, ShortcutsReachTheFocusedWindowAfterOneConsent)
{
    QProcess *consent = answerConsent(QStringLiteral("Share"));
    const CurlResult first = tap(QStringLiteral("shifta"));
    ASSERT_TRUE(consent->waitForFinished(30000));
    EXPECT_EQ(consent->exitCode(), 0) << consent->readAll().toStdString();
    EXPECT_TRUE(consent->readAll().contains("Allow remote interaction"));
    EXPECT_EQ(first.status, 200) << first.body.toStdString() << app.errorOutput().toStdString();
    EXPECT_TRUE(waitUntil([&] { return fieldText() == QLatin1String("A"); }))
        << field->lines().join(QLatin1Char('\n')).toStdString() << app.errorOutput().toStdString();

    // The session stays: later taps press at once, with no dialog.
    QElapsedTimer timer;
    timer.start();
    const CurlResult second = tap(QStringLiteral("keyb"));
    EXPECT_EQ(second.status, 200) << second.body.toStdString();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(waitUntil([&] { return fieldText() == QLatin1String("Ab"); })) << fieldText().toStdString();
    EXPECT_EQ(tap(QStringLiteral("shifta")).status, 200);
    EXPECT_TRUE(waitUntil([&] { return fieldText() == QLatin1String("AbA"); })) << fieldText().toStdString();

    // The text button cannot reach the focused window's clipboard from the
    // background here, and says so.
    const CurlResult copied = tap(QStringLiteral("copy"));
    EXPECT_EQ(copied.status, 503) << copied.body.toStdString();
    EXPECT_EQ(errorCode(copied), QStringLiteral("unavailable"));
    EXPECT_FALSE(errorMessage(copied).isEmpty());
    spin(std::chrono::milliseconds(500));
    for (const QString &line : field->lines())
        EXPECT_FALSE(line.startsWith(QLatin1String("clipboard:texto"))) << line.toStdString();
}

TEST_F(WaylandApp, ARefusedConsentAnswersUnavailableAndIsNotAskedAgain)
{
    QProcess *consent = answerConsent(QStringLiteral("Cancel"));
    const CurlResult refused = tap(QStringLiteral("shifta"));
    ASSERT_TRUE(consent->waitForFinished(30000));
    EXPECT_EQ(consent->exitCode(), 0) << consent->readAll().toStdString();
    EXPECT_EQ(refused.status, 503) << refused.body.toStdString();
    EXPECT_EQ(errorCode(refused), QStringLiteral("unavailable"));
    EXPECT_FALSE(errorMessage(refused).isEmpty());

    // No second dialog: the next tap answers at once.
    QElapsedTimer timer;
    timer.start();
    const CurlResult again = tap(QStringLiteral("keyb"));
    EXPECT_EQ(again.status, 503) << again.body.toStdString();
    EXPECT_EQ(errorMessage(again), errorMessage(refused));
    EXPECT_LT(timer.elapsed(), 3000);
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(fieldText(), QString()) << "keys arrived without consent";
}

// The desktop portal ends (a crash, a restart) while its dialog asks: the tap
// that waits is answered at once, the portal that comes next asks once more,
// and the next tap is pressed on its session; the lost tap's keys never go.
TEST_F(WaylandApp, APortalThatGoesAwayMidDialogAnswersTheTapAndAsksOnceMore)
{
    const auto waiting = tapLater(QStringLiteral("shifta"));
    QProcess *shown = answerConsent(QStringLiteral("None"));
    ASSERT_TRUE(shown->waitForFinished(30000));
    ASSERT_EQ(shown->exitCode(), 0) << shown->readAll().toStdString() << app.errorOutput().toStdString();

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(s_desktop->killPortal());
    ASSERT_TRUE(waiting->waitForFinished(20000)) << "the tap waits for a portal that is gone";
    EXPECT_LT(timer.elapsed(), 5000);
    const CurlResult lost = answerOf(*waiting);
    EXPECT_EQ(lost.status, 503) << lost.body.toStdString();
    EXPECT_EQ(errorCode(lost), QStringLiteral("unavailable"));

    ASSERT_TRUE(s_desktop->startPortal());
    QProcess *consent = answerConsent(QStringLiteral("Share"));
    const CurlResult pressed = tap(QStringLiteral("keyb"));
    ASSERT_TRUE(consent->waitForFinished(30000));
    EXPECT_EQ(consent->exitCode(), 0) << consent->readAll().toStdString();
    EXPECT_EQ(pressed.status, 200) << pressed.body.toStdString() << app.errorOutput().toStdString();
    // The first dialog outlives its portal and holds the focus, so the keys
    // reach no field here; the user dismisses it, and the field's window has
    // the focus again.
    QProcess *dismissed = answerConsent(QStringLiteral("Cancel"));
    ASSERT_TRUE(dismissed->waitForFinished(30000));
    EXPECT_EQ(dismissed->exitCode(), 0) << dismissed->readAll().toStdString();
    EXPECT_TRUE(field->waitFor(QStringLiteral("active"), 10000)) << field->lines().join(QLatin1Char('\n')).toStdString();
    spin(std::chrono::milliseconds(300));
    EXPECT_FALSE(field->lines().contains(QStringLiteral("text:A"))) << "the lost tap's keys came late";
}

// No MPRIS player runs on this desktop, and nothing here presses media keys
// for the focused window: the tap says that no player was found.
TEST_F(WaylandApp, AMediaKeyWithNoPlayerAnswersThatNoneWasFound)
{
    const CurlResult played = tap(QStringLiteral("play"));
    EXPECT_EQ(played.status, 503) << played.body.toStdString();
    EXPECT_EQ(errorCode(played), QStringLiteral("unavailable"));
    EXPECT_EQ(errorMessage(played), QStringLiteral("Nenhum player de mídia foi encontrado para esta tecla."));
}

TEST_F(WaylandApp, AClickOnTheTrayItemBringsTheMainWindowForward)
{
    ASSERT_TRUE(waitUntil([&] { return !s_watcher->items.empty(); }, std::chrono::seconds(20)))
        << app.errorOutput().toStdString();
    const StatusNotifierWatcher::Item item = s_watcher->items.back();
    QDBusMessage click = QDBusMessage::createMethodCall(item.service, item.path,
                                                        QStringLiteral("org.kde.StatusNotifierItem"),
                                                        QStringLiteral("Activate"));
    click << 0 << 0;
    const QDBusMessage answer = QDBusConnection(kPanel).call(click);
    EXPECT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    // The main window takes the focus from the field's window.
    EXPECT_TRUE(field->waitFor(QStringLiteral("inactive"))) << app.errorOutput().toStdString();
    EXPECT_TRUE(app.waitForLog("showing the main window on"));
}

TEST_F(WaylandApp, APairingRequestBringsTheApprovalWindowForward)
{
    const CurlResult asked = curl({QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                   QStringLiteral("--data-binary"),
                                   QStringLiteral(R"({"deviceId":"tablet-7","deviceName":"Tablet","platform":"android"})"),
                                   app.baseURL() + QStringLiteral("/api/v1/pair")});
    ASSERT_EQ(asked.status, 202) << asked.body.toStdString();
    // The approval window takes the focus from the field's window.
    EXPECT_TRUE(field->waitFor(QStringLiteral("inactive"))) << field->lines().join('\n').toStdString();
}

} // namespace
