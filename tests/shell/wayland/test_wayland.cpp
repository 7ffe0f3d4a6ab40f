// The real brimtile on Wayland desktops of the test's own.
//
// GNOME (mutter headless with Xwayland, the real desktop portal and its GNOME
// backend): a paired deck taps shortcut buttons over HTTP and the keys must
// arrive in the focused text field of a native Wayland window, after the
// desktop's consent dialog has been answered over the accessibility bus as a
// person would; a refusal answers "unavailable"; the text button never claims
// a copy that did not happen, and the tray's copy opens the window whose own
// copy button reaches the other apps.
//
// Sway (wlroots, headless), whose data-control protocol lets an app in the
// background set the clipboard: the text button and the tray's copy put
// their text where wl-paste in that session reads it.
//
// Where a desktop's programs are not installed its tests skip, or fail under
// the test command.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "shell/apptesting.h"
#include "shell/dbusmenuentries.h"
#include "platform/linux/statusnotifierwatcher.h"
#include "shell/wayland/waylanddesktop.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace brimtile::test;

namespace {

// A shortcut button Shift+A, a plain B, two text buttons and play/pause.
const QByteArray kActions = R"({"revision":1,"actions":[
{"id":"shifta","label":"A","icon":{"glyph":"keyboard"},"color":"blue","kind":{"shortcut":{"keyCode":0,"modifiers":131072,"display":"⇧A"}}},
{"id":"keyb","label":"B","icon":{"glyph":"keyboard"},"color":"blue","kind":{"shortcut":{"keyCode":11,"modifiers":0,"display":"B"}}},
{"id":"copy","label":"Copiar","icon":{"glyph":"content_copy"},"color":"blue","kind":{"copyText":{"_0":"texto do deck"}}},
{"id":"copy2","label":"Copiar 2","icon":{"glyph":"content_copy"},"color":"blue","kind":{"copyText":{"_0":"-n \"duas\"\nlinhas ✓ "}}},
{"id":"play","label":"Play","icon":{"glyph":"play_circle"},"color":"blue","kind":{"media":{"_0":"playPause"}}}],
"icons":"material","language":"pt-BR"})";

template <WaylandDesktop::Compositor kCompositor>
class DesktopApp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_desktop.start(kCompositor);
        if (!s_desktop.isUp())
            return;
        // The test plays the desktop's panel, which holds tray items.
        s_watcher = std::make_unique<StatusNotifierWatcher>();
        QDBusConnection panel = QDBusConnection::connectToBus(
            s_desktop->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), kPanel);
        if (!s_watcher->exportOn(panel))
            s_desktop.fail(QStringLiteral("the panel could not take its name"));
    }

    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus(kPanel);
        s_watcher.reset();
        s_desktop.stop();
    }

    void SetUp() override
    {
        BRIMTILE_NEEDS_DESKTOP(s_desktop);

        // The app runs natively on the desktop's Wayland display, in the
        // desktop's session, with a paired deck and four buttons.
        s_desktop->joinSession(app.environment());
        app.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        app.environment().insert(QStringLiteral("LANGUAGE"), QStringLiteral("pt_BR"));
        app.environment().insert(QStringLiteral("BRIMTILE_LOGIN_START"), QStringLiteral("1"));
        // Its windows on the accessibility bus, as a screen reader reads them.
        app.environment().insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        prepareApp();
        token = seedDevice(app);
        writeFile(app.dataFolder() + QStringLiteral("/actions.json"), kActions);
        ASSERT_TRUE(app.start()) << app.errorOutput().toStdString();
        // Started at login with a tray to hold its item, the app stays in the
        // background with no window, as it does on a desktop.
        ASSERT_TRUE(app.waitForLog("started at login")) << app.errorOutput().toStdString();
        openField();
    }

    // What a suite changes in the app's environment before it starts.
    virtual void prepareApp() {}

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

    // Clicks the tray menu's entry labelled label as the panel does.
    void clickTrayMenu(const QString &label)
    {
        ASSERT_TRUE(waitUntil([&] { return !s_watcher->items.empty(); }, std::chrono::seconds(20)))
            << app.errorOutput().toStdString();
        const StatusNotifierWatcher::Item item = s_watcher->items.back();
        QDBusConnection panel(kPanel);
        auto call = [&](const QString &path, const QString &interface, const QString &method, const QVariantList &args) {
            QDBusMessage message = QDBusMessage::createMethodCall(item.service, path, interface, method);
            message.setArguments(args);
            return panel.call(message, QDBus::Block, 10000);
        };
        const QDBusMessage menu = call(item.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                       {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
        ASSERT_EQ(menu.type(), QDBusMessage::ReplyMessage) << menu.errorMessage().toStdString();
        const QString menuPath = menu.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
        call(menuPath, dbusmenu, QStringLiteral("AboutToShow"), {0});
        const QDBusMessage layout = call(menuPath, dbusmenu, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        ASSERT_EQ(layout.arguments().size(), 2) << layout.errorMessage().toStdString();
        const MenuEntry *entry = readMenuEntry(layout.arguments().at(1).value<QDBusArgument>(), true).find(label);
        ASSERT_NE(entry, nullptr) << "no menu entry " << label.toStdString();
        const QDBusMessage clicked = call(menuPath, dbusmenu, QStringLiteral("Event"),
                                          {entry->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        EXPECT_NE(clicked.type(), QDBusMessage::ErrorMessage) << clicked.errorMessage().toStdString();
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
    static inline SuiteDesktop s_desktop;
    static inline std::unique_ptr<StatusNotifierWatcher> s_watcher;

    AppUnderTest app;
    QString token;
    QProcess *window = nullptr;
    std::unique_ptr<ProcessLines> field;
};

using WaylandApp = DesktopApp<WaylandDesktop::Compositor::Gnome>;
using SwayApp = DesktopApp<WaylandDesktop::Compositor::Sway>;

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
    EXPECT_EQ(errorMessage(played), QStringLiteral("Nenhum tocador de mídia foi encontrado para esta tecla."));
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

TEST_F(WaylandApp, TheTrayCopyOpensTheWindowWhoseOwnCopyReachesOtherApps)
{
    // A desktop session has a keyboard, without which the compositor gives
    // no window the clipboard; this headless one gets one from the remote
    // control session that a shortcut's consent opens.
    QProcess *consent = answerConsent(QStringLiteral("Share"));
    ASSERT_EQ(tap(QStringLiteral("keyb")).status, 200) << app.errorOutput().toStdString();
    ASSERT_TRUE(consent->waitForFinished(30000));
    ASSERT_TRUE(waitUntil([&] { return fieldText() == QLatin1String("b"); })) << fieldText().toStdString();

    // The panel runs the menu while the field's window has the focus: the
    // app cannot set the clipboard from there, so it brings forward the
    // window that shows the deck's link.
    clickTrayMenu(QStringLiteral("Copiar o link do deck"));
    EXPECT_TRUE(app.waitForLog("showing the main window on general")) << app.errorOutput().toStdString();
    EXPECT_TRUE(field->waitFor(QStringLiteral("inactive"))) << app.errorOutput().toStdString();

    // Its own copy button, pressed while it has the focus, reaches the app
    // that has the focus next.
    QProcess *press = s_desktop->run(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral(BRIMTILE_ATSPI_PRESS), QStringLiteral("Brimtile"),
                                      QStringLiteral("Copiar o link"), QStringLiteral("30")});
    ASSERT_TRUE(press->waitForFinished(40000));
    ASSERT_EQ(press->exitCode(), 0) << press->readAll().toStdString();
    QProcess *reader = s_desktop->run(QStringLiteral(BRIMTILE_TYPING_WINDOW), {},
                                      environmentWith(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")));
    ProcessLines next(reader);
    EXPECT_TRUE(next.waitFor(QStringLiteral("active")));
    EXPECT_TRUE(next.waitFor(QStringLiteral("clipboard:http://"), 10000, true)) << next.lines().join('\n').toStdString();
    const QStringList lines = next.lines();
    const auto copied = std::find_if(lines.begin(), lines.end(),
                                     [](const QString &line) { return line.startsWith(QLatin1String("clipboard:http://")); });
    if (copied != lines.end()) {
        EXPECT_TRUE(copied->endsWith(QStringLiteral(":%1/").arg(app.port()))) << copied->toStdString();
    }
    reader->kill();
    reader->waitForFinished(3000);
}

// The same desktop, with the app's Wayland requests in its log
// (WAYLAND_DEBUG), to see what it asks of the compositor.
class WaylandAppTraced : public WaylandApp {
protected:
    void prepareApp() override { app.environment().insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client")); }

    // The panel's click on the tray item: the activation token first, as
    // GNOME's AppIndicator extension and KDE's panel hand one over, then
    // Activate.
    void clickTrayItem(const QString &activationToken)
    {
        ASSERT_TRUE(waitUntil([&] { return !s_watcher->items.empty(); }, std::chrono::seconds(20)))
            << app.errorOutput().toStdString();
        const StatusNotifierWatcher::Item item = s_watcher->items.back();
        const QString sni = QStringLiteral("org.kde.StatusNotifierItem");
        QDBusMessage token = QDBusMessage::createMethodCall(item.service, item.path, sni,
                                                            QStringLiteral("ProvideXdgActivationToken"));
        token << activationToken;
        QDBusMessage activate = QDBusMessage::createMethodCall(item.service, item.path, sni, QStringLiteral("Activate"));
        activate << 0 << 0;
        for (const QDBusMessage &call : {token, activate}) {
            const QDBusMessage answer = QDBusConnection(kPanel).call(call, QDBus::Block, 10000);
            EXPECT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
        }
    }

    // The app's request that activates a surface with token.
    static QByteArray activation(const QString &token) { return ".activate(\"" + token.toUtf8() + "\""; }
    // How many times the app mapped a window: each hide and show makes its
    // toplevel anew.
    qsizetype toplevelsMade() { return app.errorOutput().count(".get_toplevel(new id xdg_toplevel@"); }
};

TEST_F(WaylandAppTraced, WindowsAskForTheFocusWithTheTokenTheyWereGivenAndAreNeverMappedAgain)
{
    // A click on the tray item: the main window, made now, asks for the
    // focus with the panel's token once it is on screen.
    clickTrayItem(QStringLiteral("panel-token-1"));
    EXPECT_TRUE(app.waitForLog(activation(QStringLiteral("panel-token-1")))) << app.errorOutput().right(3000).toStdString();
    EXPECT_TRUE(field->waitFor(QStringLiteral("inactive")));

    // Another window on top; a second click brings the main window forward
    // with the new token, without unmapping it first.
    window->kill();
    window->waitForFinished(3000);
    openField();
    // A click within a second of the app losing the focus would close the
    // window (it counts as in front); this one comes later.
    spin(std::chrono::milliseconds(1500));
    const qsizetype made = toplevelsMade();
    EXPECT_EQ(made, 1);
    clickTrayItem(QStringLiteral("panel-token-2"));
    EXPECT_TRUE(app.waitForLog(activation(QStringLiteral("panel-token-2")))) << app.errorOutput().right(3000).toStdString();
    spin(std::chrono::milliseconds(300));
    EXPECT_EQ(toplevelsMade(), made) << "the window was hidden and shown again";

    // A later start of the app hands its launcher's token to the running
    // app, whose window asks for the focus with it.
    app.environment().insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launcher-token-3"));
    EXPECT_EQ(app.startSecond(), 0);
    EXPECT_TRUE(app.waitForLog(activation(QStringLiteral("launcher-token-3")))) << app.errorOutput().right(3000).toStdString();
}

// The text a deck's text button or the tray's copy left on the session's
// clipboard, as another app pastes it.
QByteArray pasted(WaylandDesktop &desktop)
{
    QProcess *paste = desktop.run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!paste->waitForFinished(10000))
        return "(wl-paste did not end)";
    return paste->readAllStandardOutput();
}

TEST_F(SwayApp, TheTextButtonAndTheTrayCopyThroughDataControl)
{
    for (const auto &[button, text] : {std::pair{"copy", QByteArray("texto do deck")},
                                       std::pair{"copy2", QByteArray("-n \"duas\"\nlinhas ✓ ")}}) {
        SCOPED_TRACE(button);
        const CurlResult copied = tap(QString::fromLatin1(button));
        EXPECT_EQ(copied.status, 200) << copied.body.toStdString() << app.errorOutput().toStdString();
        EXPECT_EQ(pasted(*s_desktop), text);
    }

    clickTrayMenu(QStringLiteral("Copiar o link do deck"));
    const QByteArray link = QStringLiteral("http://").toUtf8();
    EXPECT_TRUE(waitUntil([&] { return pasted(*s_desktop).startsWith(link); }, std::chrono::seconds(10)))
        << pasted(*s_desktop).toStdString();
    EXPECT_TRUE(pasted(*s_desktop).endsWith(QStringLiteral(":%1/").arg(app.port()).toUtf8()));
    EXPECT_FALSE(app.errorOutput().contains("showing the main window")) << "the copy took: no window needed";
}

// The same desktop, but wl-copy is not installed.
class SwayAppWithoutWlCopy : public SwayApp {
protected:
    void prepareApp() override
    {
        m_emptyPath.emplace();
        app.environment().insert(QStringLiteral("PATH"), m_emptyPath->path());
    }
    std::optional<QTemporaryDir> m_emptyPath;
};

TEST_F(SwayAppWithoutWlCopy, TheTextButtonNamesTheMissingProgramAndTheTrayOpensTheWindow)
{
    const CurlResult copied = tap(QStringLiteral("copy"));
    EXPECT_EQ(copied.status, 503) << copied.body.toStdString();
    EXPECT_EQ(errorCode(copied), QStringLiteral("unavailable"));
    EXPECT_TRUE(errorMessage(copied).contains(QStringLiteral("wl-clipboard"))) << errorMessage(copied).toStdString();
    EXPECT_NE(pasted(*s_desktop), QByteArray("texto do deck"));

    clickTrayMenu(QStringLiteral("Copiar o link do deck"));
    EXPECT_TRUE(app.waitForLog("showing the main window on general")) << app.errorOutput().toStdString();
}

} // namespace
