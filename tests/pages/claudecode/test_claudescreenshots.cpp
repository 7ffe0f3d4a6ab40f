// The Claude Code page's two layouts and its connect sheet on a real X
// server, saved as PNGs for people to look at. The checks are on item
// geometry, never on whole images.

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "base/tokens.h"
#include "claude/claudetesting.h"
#include "claudecodepage.h"
#include "claudepagekeys.h"
#include "iconimageprovider.h"
#include "pages/pagesdeck.h"
#include "pages/contrast.h"
#include "pages/pagestesting.h"
#include "platform/fake/fakeuserdefaults.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::findItem;

namespace {

// Creates the folder on each call, because saving an image does not create missing folders. A
// picture of the same name from an earlier run is overwritten.
QString claudeShotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(BRIMTILE_SHOTS_DIR));
    return QStringLiteral(BRIMTILE_SHOTS_DIR "/") + name + QStringLiteral(".png");
}

// The page as the main window's detail column holds it, scrolled to show
// everything, in the light scheme.
struct ClaudeShots {
    // The order of these members matters. The page is built from the deck and the watch, and the
    // window shows the page, so each must be declared after what it uses. Destruction runs
    // backwards: the window goes first, then the engine, then the page.
    test::PagesDeck deck;
    test::TempHome home;
    FakeUserDefaults defaults;
    // The factory reads the home's path whenever it is called, so the home must outlive the watch.
    // The explicit nullopt leaves the setup without jq, which brings up the sheet's install
    // command even on a machine that has jq.
    ClaudeCodeWatch watch{defaults, [this] { return ClaudeCodeSetup(home.path(), std::nullopt); }};
    ClaudeCodePage page{{deck.core->server(), deck.core->feeds(), deck.core->settings()}, watch, deck.clock, deck.clipboard, QStringLiteral("pt-BR")};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    // A failed assertion here only returns from this method, so the caller wraps it in
    // ASSERT_NO_FATAL_FAILURE to stop before it uses a null window.
    void open()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The engine takes ownership of the provider, so nothing here deletes it.
        engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider(QStringLiteral(BRIMTILE_ICON_FOLDER)));
        QQmlComponent component(&engine);
        // The Binding ties the Styles scheme to the window's own dark property, so setting that
        // one property from C++ switches the whole page. The view is 763 - 56 = 707 wide.
        component.setData(R"(
            import QtQuick
            import Brimtile.Pages
            Window {
                id: w
                required property ClaudeCodePage page
                property bool dark: false
                width: 763
                height: 1100
                color: dark ? Colors.windowBackground : Styles.lightDetailBackground
                Binding { target: Styles; property: "dark"; value: w.dark }
                ClaudePageView {
                    objectName: "claudePageView"
                    x: 28
                    y: 8
                    width: w.width - 56
                    page: w.page
                    welcomeModel: w.page.welcome
                    connectedModel: w.page.connectedModel
                    optionsModel: w.page.options
                }
            })",
                          QUrl(QStringLiteral("claudeshots.qml")));
        ASSERT_TRUE(component.isReady()) << qPrintable(component.errorString());
        // The page is a required property, so it has to be given at creation; setting it
        // afterwards would be too late.
        QObject *made = component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue(&page)}});
        ASSERT_NE(made, nullptr) << qPrintable(component.errorString());
        window.reset(qobject_cast<QQuickWindow *>(made));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem *item(const QString &name) const { return findItem(window->contentItem(), name); }

    // Saves the window as name-light, and as name-dark in the dark scheme.
    void shoot(const QString &name)
    {
        // Dark comes first so that the window is left in the light scheme for the steps that
        // follow.
        for (const bool dark : {true, false}) {
            window->setProperty("dark", dark);
            // Gives the new scheme time to be drawn before the window is grabbed.
            test::spin(std::chrono::milliseconds(300));
            EXPECT_TRUE(window->grabWindow().save(claudeShotPath(name + (dark ? "-dark" : "-light"))));
        }
    }

    // Applies the body to the feed store directly, without an HTTP request. A rejected body fails
    // the test but ends only this helper.
    void post(const QByteArray &body)
    {
        ASSERT_EQ(deck.core->feeds().apply(body), FeedStore::PostResult::Accepted);
    }
};

TEST(Screenshots, ClaudeCodePageLayoutsAndSheet)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    ClaudeShots s;
    s.home.mkdir(".claude");
    // One folder is bare and the other has a status line and an account. They are written before
    // the refresh so that the watch reads them before the page opens.
    s.home.write(".claude-work/settings.json", R"({"statusLine":{"type":"command","command":"~/bin/line.sh"}})");
    s.home.write(".claude-work/.claude.json", R"({"oauthAccount":{"emailAddress":"ana@exemplo.com"}})");
    s.watch.refresh();
    ASSERT_NO_FATAL_FAILURE(s.open());

    // Welcome.
    ASSERT_NE(s.item(QStringLiteral("welcomeLayout")), nullptr);
    s.shoot(QStringLiteral("claude-welcome"));
    // This pointer is used again after the page has changed to its connected layout: the view
    // stays and only its contents change.
    const QQuickItem *view = s.item(QStringLiteral("claudePageView"));
    ASSERT_NE(view, nullptr);
    EXPECT_LE(view->height(), s.window->height()) << "the welcome layout fits the window";

    // The connect sheet, centred over the window and 520 wide.
    s.page.connectClaude();
    test::spin(std::chrono::milliseconds(200));
    const QQuickItem *title = s.item(QStringLiteral("sheetTitle"));
    ASSERT_NE(title, nullptr);
    s.shoot(QStringLiteral("claude-sheet"));
    const QQuickItem *sheet = s.item(QStringLiteral("sheetView"));
    ASSERT_NE(sheet, nullptr);
    // Mapped to the scene because the sheet's own coordinates say nothing about its place in the
    // window. With the window 763 wide the centre should be 381.5, and the tolerance of 1 allows
    // for rounding to whole pixels.
    const QRectF frame = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
    EXPECT_NEAR(frame.width(), 520, 1);
    EXPECT_NEAR(frame.center().x(), s.window->width() / 2.0, 1);
    // Without jq the panel shows the system's install command, and "Copiar"
    // copies that same command.
    const QQuickItem *command = s.item(QStringLiteral("installJQCommand"));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isVisible());
    EXPECT_EQ(command->property("text").toString().toStdString(), "sudo apt install jq");
    QQuickItem *copy = s.item(QStringLiteral("copyJQ"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(s.window.get(), Qt::LeftButton, {},
                      copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2)).toPoint());
    // Compares with the text on show, so the label and the copied command cannot drift apart.
    EXPECT_TRUE(test::waitUntil([&] { return s.deck.clipboard.text == command->property("text").toString(); }))
        << s.deck.clipboard.text.value_or(QString()).toStdString();
    s.page.closeSheet();

    // Connected, with limits, a labelled session and two accounts.
    s.post(R"({"source":"principal","title":"principal","group":{"id":"claude-code","title":"Claude Code"},)"
           R"("items":[{"id":"5h","kind":"percent","label":"5 horas","short":"5h","value":23},)"
           R"({"id":"7d","kind":"percent","label":"Semana","short":"Semana","value":51},)"
           R"({"id":"contexto","kind":"percent","label":"Contexto","value":41}],)"
           R"("activity":{"id":"a","state":"working","label":"brimtile"}})");
    // The same group id with another source makes this the second account, here without any items.
    s.post(R"({"source":"work","title":"work","group":{"id":"claude-code","title":"Claude Code"},"items":[]})");
    s.deck.core->settings().setShow(DeckSettings::Show::whenAvailable, claudepage::kGroupKey);
    test::spin(std::chrono::milliseconds(100));
    ASSERT_NE(s.item(QStringLiteral("connectedLayout")), nullptr);
    s.shoot(QStringLiteral("claude-connected-limits"));
    // The limits pane was saved just above, so only the other two tabs remain. The accounts tab
    // comes last because its pane holds the disconnect button used below.
    for (const auto &[tab, name] : {std::pair{"tab1", "claude-connected-sessions"}, {"tab2", "claude-connected-accounts"}}) {
        QQuickItem *button = s.item(QString::fromLatin1(tab));
        ASSERT_NE(button, nullptr);
        // Invokes clicked by name instead of sending a mouse event, so the pointer does not move
        // onto the tab.
        QMetaObject::invokeMethod(button, "clicked");
        s.shoot(QString::fromLatin1(name));
    }
    EXPECT_LE(view->height(), s.window->height()) << "the accounts pane fits the window";

    // The disconnect question, in both schemes: its texts and buttons read
    // on it, and the dark one is no light box.
    QQuickItem *disconnect = s.item(QStringLiteral("disconnect"));
    ASSERT_NE(disconnect, nullptr);
    for (const bool dark : {false, true}) {
        s.window->setProperty("dark", dark);
        test::spin(std::chrono::milliseconds(200));
        // The point (4, 4) lies outside the view, which starts at (28, 8), so it shows the plain
        // window background. It is sampled before the dialog opens, as the dialog could cover or
        // tint it.
        const QColor windowColour = s.window->grabWindow().pixelColor(4, 4);
        test::clickItem(s.window.get(), disconnect);
        test::spin(std::chrono::milliseconds(400));
        const QImage shot = s.window->grabWindow();
        ASSERT_TRUE(shot.save(claudeShotPath(dark ? QStringLiteral("claude-disconnect-dark") : QStringLiteral("claude-disconnect-light"))));
        QQuickItem *root = s.window->contentItem();
        // All four checks read the same grabbed image; the item's name and the scheme tell a
        // failure apart.
        for (const char *name : {"dialogTitle", "dialogMessage", "cancelDisconnect", "confirmDisconnect"})
            test::expectReads(shot, test::findShownItem(root, QLatin1String(name)), 4.5,
                              std::string(name) + (dark ? " dark" : " light"));
        // Only the dark scheme is compared with the window colour, since a light surface is
        // expected in the light one.
        if (dark) {
            test::expectDarkSurface(shot, test::findShownItem(root, QStringLiteral("dialogSurface")),
                                    windowColour, "the disconnect question");
        }
        // The dialog must be gone before the next round, which samples the bare window and clicks
        // the disconnect button again.
        QTest::keyClick(s.window.get(), Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        EXPECT_EQ(test::findShownItem(s.window->contentItem(), QStringLiteral("dialogTitle")), nullptr);
    }
    EXPECT_EQ(s.deck.core->feeds().sources().size(), 2) << "only closed, nothing disconnected";
}

} // namespace
