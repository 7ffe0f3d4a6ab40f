/*
 * Drives the real main window with fake platform services and checks its making, navigation,
 * keyboard, saved frame, colours, motion and translated texts. A click or a key changes the
 * section in the window model, the window then loads the matching page into its content item, and
 * the tests read the result from the item tree by object name. Most tests share one fixture and
 * must show the window before they look up items, because nothing is built until then. Pixels are
 * read from a grabbed image, and animations are waited for.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "claude/claudecodesetup.h"
#include "appearance.h"
#include "mainwindow.h"
#include "windowmodel.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakecolorscheme.h"
#include "platform/fake/fakeuserdefaults.h"
#include "pairing/pairing.h"
#include "pages/pagestesting.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::findItem;

namespace {

// Members are built in this order and destroyed in reverse. The clock comes before the pairing
// that uses it, and the counter and defaults before the model, so that the window, which uses
// them, is built last and goes first.
struct Shell {
    FakeClock clock;
    Pairing pairing{std::nullopt, clock};
    FakeUserDefaults defaults;
    int refreshes = 0;
    // The model calls this whenever it needs a fresh setup, so the counter shows how often the
    // Claude watch was refreshed. The folder does not exist, which keeps the real home of the
    // person running the tests out of the result.
    WindowModel model{defaults, [this] {
                          ++refreshes;
                          return ClaudeCodeSetup(QStringLiteral("/nonexistent-home"), std::nullopt);
                      }};
    MainWindow window{model, pairing, defaults, {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR")}};

    QQuickItem *item(const char *name) const { return findItem(window.window()->contentItem(), QLatin1String(name)); }

    // Clicks the middle of an item through real mouse events, so that hit testing and stacking are
    // tested too. The centre is mapped from item to scene coordinates, as the window expects. A
    // failed assertion leaves only this helper, and the calling test goes on.
    void click(const char *name) const
    {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The page item now in the detail column.
    QQuickItem *page() const
    {
        QQuickItem *content = item("content");
        return content ? content->property("item").value<QQuickItem *>() : nullptr;
    }

    QString heroTitle() const
    {
        QQuickItem *p = page();
        QQuickItem *title = findItem(p, QStringLiteral("heroTitle"));
        return title ? title->property("text").toString() : QString();
    }

    void showAndWait()
    {
        // The spy must exist before show, or a frame drawn during the call would be missed. wait
        // only notices signals that come after it starts, hence the look at the count first.
        QSignalSpy frames(&window, &MainWindow::shownFrame);
        window.show();
        ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));
        // The first page is built after the first frame.
        ASSERT_TRUE(test::waitUntil([&] { return page() != nullptr; }));
    }
};

} // namespace

TEST(MainWindow, IsMadeOnlyWhenFirstShown)
{
    Shell s;
    // Creating the object costs no QML engine and no refresh. Both must wait for the first show.
    EXPECT_FALSE(s.window.isMade());
    EXPECT_EQ(s.window.engine(), nullptr);
    EXPECT_EQ(s.refreshes, 0);
    s.showAndWait();
    ASSERT_TRUE(s.window.isMade());
    QQuickWindow *window = s.window.window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), QStringLiteral("Brimtile"));
    EXPECT_EQ(window->size(), QSize(980, 700));
    EXPECT_EQ(window->minimumSize(), QSize(760, 480));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The centre may be off by a pixel in each direction, since halving an even size in whole
    // pixels has to round.
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 2);
    EXPECT_EQ(s.heroTitle(), QStringLiteral("Geral"));

    // Hidden and shown again: the same window, not a new one.
    window->hide();
    s.window.show();
    EXPECT_EQ(s.window.window(), window);
}

TEST(MainWindow, SidebarRowsChooseThePageAndEachVisitBuildsItAnew)
{
    Shell s;
    s.showAndWait();
    QQuickItem *general = s.page();
    ASSERT_NE(general, nullptr);
    // The name marks this page object. Comparing pointers would not do, because a new page could
    // be given the address of the deleted one.
    general->setProperty("objectName", QStringLiteral("visitedBefore"));

    s.click("sidebarRow_devices");
    EXPECT_EQ(s.model.section(), WindowSection::devices);
    EXPECT_EQ(s.heroTitle(), QStringLiteral("Aparelhos"));

    s.click("sidebarRow_nowPlaying");
    EXPECT_EQ(s.model.section(), WindowSection::nowPlaying);
    EXPECT_EQ(s.heroTitle(), QStringLiteral("Tocando agora"));

    s.click("sidebarRow_general");
    EXPECT_EQ(s.model.section(), WindowSection::general);
    ASSERT_NE(s.page(), nullptr);
    EXPECT_NE(s.page()->objectName(), QStringLiteral("visitedBefore"));
    EXPECT_EQ(s.heroTitle(), QStringLiteral("Geral"));

    // Choosing the chosen row again keeps the page.
    QQuickItem *same = s.page();
    // The same mark now proves the opposite: a rebuilt page would have lost the name.
    same->setProperty("objectName", QStringLiteral("stays"));
    s.click("sidebarRow_general");
    EXPECT_EQ(s.page()->objectName(), QStringLiteral("stays"));
}

TEST(MainWindow, KeyboardMovesThroughTheSidebar)
{
    Shell s;
    s.showAndWait();
    // The click gives the sidebar the keyboard focus as well as a starting row. From general, two
    // steps down pass devices and reach buttons, and one step up returns to devices.
    s.click("sidebarRow_general");
    QTest::keyClick(s.window.window(), Qt::Key_Down);
    QTest::keyClick(s.window.window(), Qt::Key_Down);
    EXPECT_EQ(s.model.section(), WindowSection::buttons);
    QTest::keyClick(s.window.window(), Qt::Key_Up);
    EXPECT_EQ(s.model.section(), WindowSection::devices);
}

TEST(MainWindow, ShowsTheSectionTheModelChose)
{
    Shell s;
    // The section is set while no window exists, so there is no change signal to hear. The window
    // must read the model when it is made.
    s.model.setSection(WindowSection::widgets);
    s.showAndWait();
    EXPECT_EQ(s.heroTitle(), QStringLiteral("Widgets"));
    QQuickItem *row = s.item("sidebarRow_widgets");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->property("isCurrent").toBool());
}

TEST(MainWindow, BadgesCountPendingRequests)
{
    Shell s;
    s.showAndWait();
    QQuickItem *row = s.item("sidebarRow_devices");
    ASSERT_NE(row, nullptr);
    QQuickItem *badge = findItem(row, QStringLiteral("rowBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    s.pairing.request(QStringLiteral("device-1"), QStringLiteral("Tablet"), QStringLiteral("web"), std::nullopt,
                      QStringLiteral("192.168.1.20"));
    // There is no wait here: the badge must follow the pairing in the same call, without a turn of
    // the event loop.
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(row->property("badge").toInt(), 1);
}

TEST(MainWindow, RefreshesTheClaudeWatchWhenShownAndWhenTheAppBecomesActive)
{
    Shell s;
    s.showAndWait();
    // Coming on screen refreshes (the app's own activation by the show may
    // add one more).
    const int shown = s.refreshes;
    EXPECT_GE(shown, 1);
    // The signal is sent by hand because a test cannot rely on the desktop to activate the app.
    // While the window is visible it must cause exactly one refresh, and while it is hidden none.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(s.refreshes, shown + 1);
    s.window.window()->hide();
    QCoreApplication::processEvents();
    const int hidden = s.refreshes;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(s.refreshes, hidden);
    s.window.show();
    EXPECT_GT(s.refreshes, hidden);
}

TEST(MainWindow, KeepsItsFrameForTheNextLaunch)
{
    FakeClock clock;
    Pairing pairing(std::nullopt, clock);
    FakeUserDefaults defaults;
    WindowModel model(defaults, [] { return ClaudeCodeSetup(QStringLiteral("/nonexistent-home"), std::nullopt); });
    {
        // The first window lives in its own block so that it is gone before the second is made.
        // They share only the model, the pairing and the defaults, so the frame can reach the
        // second through the stored text alone.
        MainWindow first(model, pairing, defaults, {std::nullopt, false, QStringLiteral("pt-BR")});
        first.show();
        // The size lies above the minimum of 760 by 480, so it is kept unchanged. It is stored as
        // x, y, width and height: "40 50 780 500". The wait allows for a save that follows the
        // change a little later.
        first.window()->setGeometry(QRect(40, 50, 780, 500));
        EXPECT_TRUE(test::waitUntil([&] { return defaults.string(MainWindow::kFrameKey) == QStringLiteral("40 50 780 500"); }));
    }
    MainWindow second(model, pairing, defaults, {std::nullopt, false, QStringLiteral("pt-BR")});
    second.show();
    EXPECT_EQ(second.window()->geometry(), QRect(40, 50, 780, 500));
}

TEST(MainWindow, LitChipTiltsUnlessMotionIsReduced)
{
    Shell s;
    s.showAndWait();
    QQuickItem *row = s.item("sidebarRow_general");
    ASSERT_NE(row, nullptr);
    QQuickItem *chip = nullptr;
    // The chip is recognised by its isLit property. Asking an item for a property it does not have
    // gives an invalid value, so the row's other children are passed over.
    for (QQuickItem *child : row->childItems()) {
        if (child->property("isLit").isValid())
            chip = child;
    }
    ASSERT_NE(chip, nullptr);
    // The tilt is animated, so the angle is waited for. The scale is checked right after it and
    // must therefore have arrived by the same time.
    EXPECT_TRUE(test::waitUntil([&] { return qFuzzyCompare(chip->rotation(), -7.0); }));
    EXPECT_NEAR(chip->scale(), 1.06, 1e-6);

    s.window.appearance()->setReduceMotion(true);
    // qFuzzyCompare does not work against zero, so the return to level is tested with
    // qFuzzyIsNull.
    EXPECT_TRUE(test::waitUntil([&] { return qFuzzyIsNull(chip->rotation()); }));
    EXPECT_NEAR(chip->scale(), 1.0, 1e-6);
}

TEST(MainWindow, DarkSchemeFillsThePageAreaWithTheWindowBackground)
{
    Shell s;
    s.showAndWait();
    s.window.appearance()->setScheme(Appearance::Scheme::Dark);
    QImage dark = s.window.window()->grabWindow();
    // Below the toolbar, right of the sidebar, past any page content.
    const QPoint probe(dark.width() - 20, dark.height() - 10);
    EXPECT_EQ(dark.pixelColor(probe), QColor(20, 20, 21));
    s.window.appearance()->setScheme(Appearance::Scheme::Light);
    EXPECT_NE(s.window.window()->grabWindow().pixelColor(probe), QColor(20, 20, 21));
}

TEST(MainWindow, FollowsTheDesktopPreferenceFromTheFirstFrameAndLive)
{
    // The desktop preference is set before the window is made, so the first probe shows whether it
    // was read at the start and not only through a later change.
    FakeColorScheme desktop;
    desktop.set(ColorScheme::Preference::Dark);
    FakeClock clock;
    Pairing pairing{std::nullopt, clock};
    FakeUserDefaults defaults;
    WindowModel model{defaults, [] { return ClaudeCodeSetup(QStringLiteral("/nonexistent-home"), std::nullopt); }};
    MainWindow window{model, pairing, defaults,
                      {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), nullptr, nullptr, nullptr, &desktop}};
    QSignalSpy frames(&window, &MainWindow::shownFrame);
    window.show();
    ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));
    // Takes a new picture at each call, so every check sees the colour as it is after the latest
    // change.
    const auto probe = [&] {
        const QImage image = window.window()->grabWindow();
        return image.pixelColor(image.width() - 20, image.height() - 10);
    };
    const QColor dark(20, 20, 21);
    EXPECT_EQ(probe(), dark) << "dark from the start";
    desktop.set(ColorScheme::Preference::Light);
    EXPECT_NE(probe(), dark);
    desktop.set(ColorScheme::Preference::Dark);
    EXPECT_EQ(probe(), dark);
    // No preference: Qt's palette decides (light here).
    desktop.set(ColorScheme::Preference::None);
    EXPECT_NE(probe(), dark);
    // A scheme asked for by name wins over the desktop's.
    desktop.set(ColorScheme::Preference::Dark);
    // The named scheme must hide the desktop's Dark, not erase it: going back to FollowDesktop
    // below brings Dark back with no new change from the desktop.
    window.appearance()->setScheme(Appearance::Scheme::Light);
    EXPECT_NE(probe(), dark);
    window.appearance()->setScheme(Appearance::Scheme::FollowDesktop);
    EXPECT_EQ(probe(), dark);
}

// GNOME's animation switch is read through the gsettings that PATH finds.
TEST(Appearance, ReadsReducedMotionFromTheGsettingsOnPath)
{
    struct Case {
        const char *prints;
        bool reduced;
    };
    // The two values are opposites: animations switched off, "false", mean that motion is to be
    // reduced.
    for (const Case c : {Case{"false", true}, Case{"true", false}}) {
        QTemporaryDir bin;
        const QString gsettings = bin.filePath(QStringLiteral("gsettings"));
        test::writeFile(gsettings, QByteArray("#!/bin/sh\n[ \"$*\" = 'get org.gnome.desktop.interface enable-animations' ] && echo ")
                                       + c.prints + "\n");
        QFile::setPermissions(gsettings, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // PATH holds nothing but the temporary folder, so a real gsettings cannot be found. The
        // script still runs, since its shell is named by a full path and uses only built-in
        // commands.
        test::ScopedEnv path("PATH", QFile::encodeName(bin.path()));
        Appearance appearance(nullptr);
        readDesktopMotion(appearance);
        // When motion is not to be reduced, the expected value may hold before the script has
        // answered. This wait could then end at once, which is why the value is looked at again
        // later.
        EXPECT_TRUE(test::waitUntil([&] { return appearance.reduceMotion() == c.reduced; }, std::chrono::seconds(5)))
            << c.prints;
        // Long enough for an answer that would change it.
        test::spin(std::chrono::milliseconds(300));
        EXPECT_EQ(appearance.reduceMotion(), c.reduced) << c.prints;
    }
}

TEST(MainWindow, ToolbarButtonHidesAndShowsTheSidebarForTheLifeOfTheWindow)
{
    Shell s;
    s.showAndWait();
    QQuickItem *sidebar = s.item("sidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(sidebar->isVisible());
    s.click("sidebarToggle");
    EXPECT_FALSE(sidebar->isVisible());
    s.window.window()->hide();
    // Showing the same window again must keep the sidebar hidden, so the choice belongs to the
    // window and not to one showing of it.
    s.window.show();
    EXPECT_FALSE(s.item("sidebar")->isVisible());
    s.click("sidebarToggle");
    EXPECT_TRUE(sidebar->isVisible());
}

TEST(MainWindow, NewPageRisesIntoPlaceUnlessMotionIsReduced)
{
    Shell s;
    s.showAndWait();
    QQuickItem *content = s.item("content");
    ASSERT_NE(content, nullptr);
    s.model.setSection(WindowSection::devices);
    // The position is read before the event loop can advance the animation: the new page starts 10
    // units low and nearly transparent. This also shows that the page is exchanged within
    // setSection.
    EXPECT_DOUBLE_EQ(content->y(), 10);
    EXPECT_LT(s.page()->opacity(), 0.5);
    EXPECT_TRUE(test::waitUntil([&] { return content->y() == 0 && s.page()->opacity() == 1; }));

    s.window.appearance()->setReduceMotion(true);
    s.model.setSection(WindowSection::buttons);
    // Reduced motion removes only the movement. The fade stays, so the opacity still starts low
    // and has to be waited for.
    EXPECT_DOUBLE_EQ(content->y(), 0);
    EXPECT_LT(s.page()->opacity(), 0.5);
    EXPECT_TRUE(test::waitUntil([&] { return s.page()->opacity() == 1; }));
}

namespace {

// Marks every text it translates, so that a test sees which texts are looked
// up and which are shown as they stand.
class MarkingTranslator final : public QTranslator {
public:
    // A translator with no file loaded reports itself as empty, and installTranslator returns
    // false for an empty one.
    bool isEmpty() const override { return false; }
    // The context is ignored, so a looked-up "Geral" becomes "«Geral»" wherever it is used. A text
    // without the marks was never passed to the translator.
    QString translate(const char *, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        return QStringLiteral("«%1»").arg(QString::fromUtf8(sourceText));
    }
};

} // namespace

TEST(MainWindow, LooksUpItsTextsButNotTheBrandNames)
{
    MarkingTranslator translator;
    // Installed before the window is made, so that texts read while it is being built are marked
    // too.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    Shell s;
    s.model.setSection(WindowSection::nowPlaying);
    s.showAndWait();
    EXPECT_EQ(s.heroTitle(), QStringLiteral("«Tocando agora»"));
    s.model.setSection(WindowSection::obs);
    EXPECT_EQ(s.heroTitle(), QStringLiteral("OBS"));
    s.model.setSection(WindowSection::youtube);
    EXPECT_EQ(s.heroTitle(), QStringLiteral("YouTube"));
    EXPECT_EQ(s.item("sidebarRow_general")->property("title").toString(), QStringLiteral("«Geral»"));
    EXPECT_EQ(s.item("sidebarRow_twitch")->property("title").toString(), QStringLiteral("Twitch"));
    EXPECT_EQ(s.item("sidebarRow_nowPlaying")->property("title").toString(), QStringLiteral("«Tocando agora»"));
    // Translators belong to the whole application. Left in place, this one could mark the texts of
    // whatever runs next in the process.
    QCoreApplication::removeTranslator(&translator);
}
