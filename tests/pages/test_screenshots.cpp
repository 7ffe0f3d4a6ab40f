// Every page and tile on a real X server with the scene graph the app's
// windows use (Qt Quick's software one), saved as PNGs for people to look at. The checks are on item geometry and a few
// pixels, never on whole images.

#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "claude/claudecodesetup.h"
#include "appchoosermodel.h"
#include "appearance.h"
#include "approval.h"
#include "approvalwindow.h"
#include "iconimageprovider.h"
#include "mainwindow.h"
#include "pagemodels.h"
#include "palette.h"
#include "pages/contrast.h"
#include "pages/pagesdeck.h"
#include "updatesmodel.h"
#include "windowengine.h"
#include "windowmodel.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeupdater.h"
#include "platform/fake/fakeuserdefaults.h"
#include "pairing/pairing.h"
#include "pages/pagestesting.h"
#include "quickcontrols.h"
#include "support/testsupport.h"
#include "base/resources.h"
#include "base/translations.h"

Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

using namespace brimtile;
using brimtile::test::findItem;

namespace {

// The pages in the words the app shows on a Portuguese desktop: its
// translator, installed as the app installs it.
class AppWords final : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_translations = std::make_unique<TranslationTables>(resourcesDir());
        m_translator = std::make_unique<Translator>(QString::fromLatin1(Translations::kInterfaceLanguage), *m_translations);
        QCoreApplication::installTranslator(m_translator.get());
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
        m_translations.reset();
    }

private:
    std::unique_ptr<TranslationTables> m_translations;
    std::unique_ptr<Translator> m_translator;
};
[[maybe_unused]] ::testing::Environment *const kAppWords = ::testing::AddGlobalTestEnvironment(new AppWords);

// The galleries are drawn as the app's windows are.
class AppSceneGraph final : public ::testing::Environment {
public:
    void SetUp() override { WindowEngine::chooseSceneGraph(); }
};
[[maybe_unused]] ::testing::Environment *const kAppSceneGraph = ::testing::AddGlobalTestEnvironment(new AppSceneGraph);

QString shotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(BRIMTILE_SHOTS_DIR));
    return QStringLiteral(BRIMTILE_SHOTS_DIR "/") + name + QStringLiteral(".png");
}

// Whether two colours are within tolerance on every channel (0-255).
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Shows a file of tests/pages/qml in view with the icons, waits until it is
// drawn and saves the drawing as name.png into shot.
void showGallery(QQuickView &view, const char *file, const QString &name, QImage *shot)
{
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.engine()->addImageProvider(QStringLiteral("icon"), new IconImageProvider(QStringLiteral(BRIMTILE_ICON_FOLDER)));
    view.setSource(QUrl::fromLocalFile(QStringLiteral(BRIMTILE_TESTS_DIR "/pages/qml/") + QLatin1String(file)));
    ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    test::spin(std::chrono::milliseconds(400));
    *shot = view.grabWindow();
    ASSERT_TRUE(shot->save(shotPath(name)));
}

struct Shell {
    FakeClock clock;
    Pairing pairing{std::nullopt, clock};
    FakeUserDefaults defaults;
    WindowModel model{defaults, [] { return ClaudeCodeSetup(QStringLiteral("/nonexistent-home"), std::nullopt); }};
    MainWindow window{model, pairing, defaults, {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR")}};

    QImage settle()
    {
        // Past the page's entrance and the chip's spring.
        test::spin(std::chrono::milliseconds(600));
        return window.window()->grabWindow();
    }
    QQuickItem *item(const QString &name) const { return findItem(window.window()->contentItem(), name); }
};

} // namespace

TEST(Screenshots, EveryPageInBothSchemes)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    Shell s;
    s.pairing.request(QStringLiteral("device-1"), QStringLiteral("<b>Tablet</b>"), QStringLiteral("web"),
                      std::nullopt, QStringLiteral("192.168.1.20"));
    QSignalSpy frames(&s.window, &MainWindow::shownFrame);
    s.window.show();
    ASSERT_TRUE(frames.wait(10000));
    ASSERT_EQ(s.window.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

    for (const bool dark : {false, true}) {
        s.window.appearance()->setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
        for (const WindowSection section : kAllWindowSections) {
            s.model.setSection(section);
            const QImage shot = s.settle();
            const QString name = windowSectionName(section);
            ASSERT_TRUE(shot.save(shotPath(QStringLiteral("page-%1-%2").arg(name, dark ? "dark" : "light"))));

            const QQuickItem *sidebar = s.item(QStringLiteral("sidebar"));
            const QQuickItem *stack = s.item(QStringLiteral("pageStack"));
            ASSERT_TRUE(sidebar && stack) << qPrintable(name);
            EXPECT_EQ(sidebar->width(), 216) << qPrintable(name);
            // The page sits 28 points in from the detail column and 8 below
            // the toolbar.
            EXPECT_NEAR(sceneRect(stack).left(), 216 + 1 + 28, 1.5) << qPrintable(name);
            EXPECT_NEAR(sceneRect(stack).top(), 40 + 8, 1.5) << qPrintable(name);

            // The chosen row's chip is lit yellow at its centre-left.
            const QQuickItem *row = s.item(QStringLiteral("sidebarRow_") + name);
            ASSERT_NE(row, nullptr);
            const QPointF chip = row->mapToScene(QPointF(8 + 3, row->height() / 2));
            const QColor lit = shot.pixelColor(chip.toPoint() * shot.devicePixelRatio());
            EXPECT_TRUE(lit.red() > 230 && lit.green() > 170 && lit.blue() < 90)
                << qPrintable(name) << " chip " << qPrintable(lit.name());
            if (dark) {
                EXPECT_TRUE(near(shot.pixelColor(shot.width() - 30, shot.height() - 8), QColor(20, 20, 21), 1))
                    << qPrintable(name);
            }
        }
    }

    // The toolbar button's tool tip, in the dark scheme the pages ended in.
    QQuickItem *toggle = s.item(QStringLiteral("sidebarToggle"));
    ASSERT_NE(toggle, nullptr);
    QTest::mouseMove(s.window.window(), toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    QQuickItem *tip = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (tip = test::findShownItem(s.window.window()->contentItem(), QStringLiteral("toolTipText"))) != nullptr; }));
    const QImage tipShot = s.settle();
    ASSERT_TRUE(tipShot.save(shotPath(QStringLiteral("sidebar-tooltip-dark"))));
    test::expectReads(tipShot, tip, 4.5, "the sidebar button's tool tip");
    test::expectDarkSurface(tipShot, tip->parentItem(), palette::windowBackground(), "the sidebar button's tool tip");
    QTest::mouseMove(s.window.window(), QPoint(600, 400));

    // The smallest window still holds the sidebar and the page.
    s.window.appearance()->setScheme(Appearance::Scheme::Light);
    s.model.setSection(WindowSection::obs);
    s.window.window()->resize(760, 480);
    const QImage small = s.settle();
    EXPECT_TRUE(small.save(shotPath(QStringLiteral("page-obs-minimum"))));
    EXPECT_EQ(small.size() / small.devicePixelRatio(), QSize(760, 480));
    const QQuickItem *badge = s.item(QStringLiteral("soonBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_LE(sceneRect(badge).right(), 760 - 28 + 0.5);
}

// The general and devices pages over a running deck with two paired devices
// and a request waiting, as the app's main window shows them.
TEST(Screenshots, GeneralAndDevicesPagesOverARunningDeck)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    test::PagesDeck deck;
    test::PagesModels models(deck);
    WindowModel &model = models.window;
    FakeUserDefaults &defaults = models.defaults;
    PageModels &pages = models.pages;
    MainWindow window{model, deck.core->pairing(), defaults,
                      {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), &pages}};
    Pairing &pairing = deck.core->pairing();
    pairing.addDevice(QStringLiteral("tablet"), QStringLiteral("iPad da Ana"), QStringLiteral("ios"));
    deck.clock.advance(std::chrono::minutes(5));
    pairing.addDevice(QStringLiteral("pixel"), QStringLiteral("Pixel 8"), QStringLiteral("android"));
    deck.clock.advance(std::chrono::minutes(2));
    deck.pair(QStringLiteral("web-1"), QStringLiteral("Chromium no notebook"), QStringLiteral("web"));

    QSignalSpy frames(&window, &MainWindow::shownFrame);
    window.show();
    ASSERT_TRUE(frames.wait(10000));
    const auto item = [&](const char *name) { return findItem(window.window()->contentItem(), QLatin1String(name)); };
    // Shows a page and waits until it has come in (the entrance runs on the
    // display's frames, which a busy machine draws late).
    const auto showPage = [&](WindowSection section) {
        model.setSection(section);
        EXPECT_TRUE(test::waitUntil([&] {
            const QQuickItem *content = item("content");
            const QQuickItem *page = item("page");
            return content && page && content->y() == 0 && content->childItems().value(0)
                   && content->childItems().value(0)->opacity() == 1;
        }));
        test::spin(std::chrono::milliseconds(100));
        return window.window()->grabWindow();
    };
    for (const bool dark : {false, true}) {
        window.appearance()->setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
        for (const WindowSection section : {WindowSection::general, WindowSection::devices}) {
            const QImage shot = showPage(section);
            const QString name = windowSectionName(section);
            ASSERT_TRUE(shot.save(shotPath(QStringLiteral("page-%1-running-%2").arg(name, dark ? "dark" : "light"))));

            // Every group spans the page's width inside the 28-point margins.
            const QQuickItem *stack = item("pageStack");
            for (const char *group : {"statusCard", "thisMacGroup", "aboutGroup", "requestsGroup", "browserGroup",
                                      "appGroup", "devicesGroup"}) {
                if (const QQuickItem *found = item(group)) {
                    EXPECT_NEAR(sceneRect(found).left(), sceneRect(stack).left(), 0.5) << group;
                    EXPECT_NEAR(sceneRect(found).width(), stack->width(), 0.5) << group;
                }
            }
        }
    }

    // The status card: the brand gradient's violet at its top left, at
    // least 184 points high.
    window.appearance()->setScheme(Appearance::Scheme::Light);
    QImage shot = showPage(WindowSection::general);
    const QRectF card = sceneRect(item("statusCard"));
    EXPECT_GE(card.height(), 184);
    const QColor corner = shot.pixelColor((card.topLeft() + QPointF(24, 24)).toPoint());
    EXPECT_GT(corner.blue(), 200) << qPrintable(corner.name());
    EXPECT_LT(corner.green(), 110) << qPrintable(corner.name());

    // The QR square: 132 points of white with the code inside.
    shot = showPage(WindowSection::devices);
    const QRectF square = sceneRect(item("qrSquare"));
    EXPECT_EQ(square.size(), QSizeF(132, 132));
    EXPECT_TRUE(near(shot.pixelColor((square.topLeft() + QPointF(66, 3)).toPoint()), Qt::white, 1));
    // The top-left finder's left edge, one module thick, past the one-module
    // quiet zone (the link's code has 33 modules, so a module is 3 to 4
    // points of the 118).
    const QColor finder = shot.pixelColor((square.topLeft() + QPointF(7 + 5, 7 + 20)).toPoint());
    EXPECT_TRUE(near(finder, Qt::black, 1)) << "the finder pattern's edge " << qPrintable(finder.name());

    // The address and its buttons share a line in a wide window; in the
    // smallest one the buttons go under the address.
    const QQuickItem *addressRow = item("addressRow");
    const QQuickItem *copy = item("copyButton");
    EXPECT_TRUE(addressRow->property("oneLine").toBool());
    EXPECT_NEAR(sceneRect(copy).center().y(), sceneRect(item("deckAddress")).center().y(), 1);
    window.window()->resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
    test::spin(std::chrono::milliseconds(300));
    ASSERT_TRUE(window.window()->grabWindow().save(shotPath(QStringLiteral("page-devices-running-narrow"))));
    EXPECT_FALSE(addressRow->property("oneLine").toBool());
    EXPECT_NEAR(sceneRect(copy).top(), sceneRect(item("deckAddress")).bottom() + 8, 1);
    EXPECT_LE(sceneRect(item("openButton")).right(), sceneRect(item("browserGroup")).right());
}

TEST(Screenshots, ApprovalWindow)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    FakeClock clock;
    Pairing pairing{std::nullopt, clock};
    ApprovalModel model(pairing);
    ApprovalWindow window(model, {{std::nullopt, QStringLiteral("pt-BR"), false}});
    QSignalSpy presented(&window, &ApprovalWindow::presented);
    pairing.request(QStringLiteral("device-1"), QStringLiteral("iPad da sala"), QStringLiteral("ios"), std::nullopt,
                    QStringLiteral("192.168.1.20"));
    ASSERT_TRUE(presented.wait(10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    test::spin(std::chrono::milliseconds(300));
    const QImage shot = window.window()->grabWindow();
    ASSERT_TRUE(shot.save(shotPath(QStringLiteral("approval"))));
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), window.window()->size());
    EXPECT_EQ(window.window()->width(), ApprovalWindow::kWidth);

    // Everything sits inside the 24-point margin, the buttons last.
    const QQuickItem *root = window.window()->rootObject();
    const QQuickItem *allow = findItem(window.window()->contentItem(), QStringLiteral("allowButton"));
    const QQuickItem *refuse = findItem(window.window()->contentItem(), QStringLiteral("refuseButton"));
    ASSERT_TRUE(root && allow && refuse);
    for (const QQuickItem *button : {allow, refuse}) {
        EXPECT_GE(sceneRect(button).left(), 24 - 0.5);
        EXPECT_LE(sceneRect(button).right(), root->width() - 24 + 0.5);
        EXPECT_NEAR(sceneRect(button).bottom(), root->height() - 24, 0.5);
    }

    // In the dark scheme its texts and buttons read on the dark window.
    window.appearance()->setScheme(Appearance::Scheme::Dark);
    test::spin(std::chrono::milliseconds(300));
    const QImage dark = window.window()->grabWindow();
    ASSERT_TRUE(dark.save(shotPath(QStringLiteral("approval-dark"))));
    EXPECT_TRUE(near(dark.pixelColor(4, 4), palette::windowBackground(), 1)) << qPrintable(dark.pixelColor(4, 4).name());
    test::expectReads(dark, allow, 4.5, "\"Permitir\" in the dark scheme");
    test::expectReads(dark, refuse, 4.5, "\"Recusar\" in the dark scheme");
}

TEST(Screenshots, EveryTileAndKitPiece)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    QQuickView view;
    QImage shot;
    ASSERT_NO_FATAL_FAILURE(showGallery(view, "Gallery.qml", QStringLiteral("tiles"), &shot));
    QQuickItem *root = view.rootObject();
    const auto item = [root](const char *name) { return findItem(root, QLatin1String(name)); };
    const auto pixel = [&shot](QPointF p) { return shot.pixelColor(p.toPoint()); };

    // Sizes.
    const QRectF narrow = sceneRect(item("narrowTile"));
    EXPECT_EQ(narrow.size(), QSizeF(118, 118));
    EXPECT_EQ(sceneRect(item("wideTile")).size(), QSizeF(248, 118));
    const QRectF rest = sceneRect(item("restTile"));
    const QRectF pressed = sceneRect(item("pressedTile"));
    EXPECT_EQ(rest.size(), QSizeF(118, 118));
    EXPECT_NEAR(sceneRect(item("examples")).top() + 14, narrow.top(), 0.5);
    EXPECT_NEAR(narrow.left() + 118 + 12, sceneRect(item("wideTile")).left(), 0.5);
    const QQuickItem *smallStage = item("smallStage");
    const QQuickItem *area = findItem(const_cast<QQuickItem *>(smallStage), QStringLiteral("previewArea"));
    EXPECT_EQ(area->width(), 193);
    EXPECT_NEAR(area->height(), 59, 0.01);

    // The backdrop's near-black far from the glow, the glow's violet above.
    const QRectF strip = sceneRect(findItem(item("examples"), QStringLiteral("strip")));
    EXPECT_TRUE(near(pixel(strip.bottomLeft() + QPointF(30, -4)), QColor(11, 11, 12), 3));
    const QColor glow = pixel(QPointF(strip.center().x(), strip.top() + 3));
    EXPECT_GT(glow.blue(), glow.green() + 20) << qPrintable(glow.name());

    // A pressed button is white inside, with a yellow glow just outside its
    // edge (drawn by the CPU, as every glow); one at rest is a faint grey.
    EXPECT_TRUE(near(pixel(pressed.center() + QPointF(0, 10)), Qt::white, 2));
    const QColor halo = pixel(QPointF(pressed.center().x(), pressed.bottom() + 4));
    EXPECT_GT(halo.red(), halo.blue() + 15) << qPrintable(halo.name());
    const QColor face = pixel(rest.center() + QPointF(20, 10));
    EXPECT_TRUE(face.red() > 35 && face.red() < 60) << qPrintable(face.name());
    // The resting purple chip: purple at 0.2 over the face.
    const QColor chip = pixel(rest.topLeft() + QPointF(15.34 + 4, 15.34 + 20));
    EXPECT_GT(chip.blue(), chip.green() + 15) << qPrintable(chip.name());

    // The glimpse's sixth key slot (row 1, column 1) is solid white.
    const QQuickItem *key = findItem(item("glimpse"), QStringLiteral("key4"));
    EXPECT_TRUE(near(pixel(key->mapToScene(QPointF(45, 45))), Qt::white, 2));
}

TEST(Screenshots, EditorControlsAndChooserSheets)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    // Made first, so that it outlives the view that shows its models.
    test::QuickControls controls(QStringLiteral(BRIMTILE_ICON_FOLDER));
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.engine()->addImageProvider(QStringLiteral("icon"), new IconImageProvider(QStringLiteral(BRIMTILE_ICON_FOLDER)));
    view.engine()->addImageProvider(
        QStringLiteral("appicon"),
        new AppIconProvider({controls.folder() + QStringLiteral("/apps/applications")}, QStringLiteral("pt-BR")));
    view.rootContext()->setContextProperty(QStringLiteral("controls"), &controls);
    view.setSource(QUrl::fromLocalFile(QStringLiteral(BRIMTILE_TESTS_DIR "/pages/qml/ControlsGallery.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QQuickItem *root = view.rootObject();
    const auto item = [root](const char *name) { return findItem(root, QLatin1String(name)); };
    ASSERT_TRUE(test::waitUntil([&] { return item("monitorNow")->property("text").toString() == QStringLiteral("HDMI 1"); }));
    test::spin(std::chrono::milliseconds(300));
    const QImage shot = view.grabWindow();
    ASSERT_TRUE(shot.save(shotPath(QStringLiteral("editor-controls"))));

    EXPECT_EQ(sceneRect(item("picker")).width(), 362);
    // Nine icons to a row.
    EXPECT_NEAR(sceneRect(item("iconCell_123")).top(), sceneRect(item("iconCell_10k")).top(), 0.5);
    EXPECT_NEAR(sceneRect(item("iconCell_123")).left() - sceneRect(item("iconCell_10k")).left(), 3 * 38, 0.5);
    EXPECT_NEAR(sceneRect(item("iconCell_16mp")).top(), sceneRect(item("iconCell_10k")).top(), 0.5);
    EXPECT_GE(sceneRect(item("emptyRecorder")).width(), 110);
    EXPECT_GT(sceneRect(item("recorder")).width(), 0);
    EXPECT_EQ(sceneRect(item("colorDot_purple")).size(), QSizeF(22, 22));
    EXPECT_NEAR(sceneRect(item("colorDot_pink")).left() - sceneRect(item("colorDot_purple")).right(), 4, 0.5);
    // The chosen dot's ring is drawn around its purple fill.
    const QRectF purple = sceneRect(item("colorDot_purple"));
    const QColor fill = shot.pixelColor(purple.center().toPoint());
    EXPECT_GT(fill.blue(), fill.green() + 40) << qPrintable(fill.name());
    EXPECT_EQ(item("missingFile")->property("present").toBool(), false);
    EXPECT_TRUE(item("accessAllowed")->isVisible());

    // The choosers in both schemes: the chosen row reads white on violet,
    // another row on the sheet, and the dark sheet is no light box.
    for (const bool dark : {false, true}) {
        root->setProperty("dark", dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QString();
        test::spin(std::chrono::milliseconds(200));
        const QColor windowColour = view.grabWindow().pixelColor(4, 4);
        for (const QString &name : {QStringLiteral("file"), QStringLiteral("app")}) {
            QMetaObject::invokeMethod(root, name == QLatin1String("file") ? "openFileSheet" : "openAppSheet");
            test::spin(std::chrono::milliseconds(400));
            QQuickItem *list = test::findShownItem(view.contentItem(), name + QStringLiteral("List"));
            ASSERT_NE(list, nullptr) << qPrintable(name);
            list->setProperty("currentIndex", 1);
            test::spin(std::chrono::milliseconds(100));
            const QImage shot = view.grabWindow();
            ASSERT_TRUE(shot.save(shotPath(name + QStringLiteral("-chooser") + suffix)));
            // A row's text, right of its icon.
            const auto text = [&](int index) {
                QQuickItem *row = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
                return row ? test::drawnText(shot, test::pixelRect(shot, row, 2).adjusted(40, 0, 0, 0)) : test::Drawn{};
            };
            for (const int index : {1, 0}) {
                const test::Drawn row = text(index);
                EXPECT_GE(row.ratio(), 4.5) << qPrintable(name) << " row " << index << (dark ? " dark: " : " light: ")
                                            << qPrintable(row.ink.name()) << " on " << qPrintable(row.surface.name());
                if (dark && index == 0) {
                    EXPECT_LE(test::contrast(row.surface, windowColour), 1.6) << qPrintable(row.surface.name());
                }
            }
        }
    }
}

TEST(Screenshots, ClaudeCodeExamples)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    QQuickView view;
    QImage shot;
    ASSERT_NO_FATAL_FAILURE(showGallery(view, "ClaudeGallery.qml", QStringLiteral("claude-examples"), &shot));
    QQuickItem *root = view.rootObject();
    const auto pixel = [&shot](QPointF p) { return shot.pixelColor(p.toPoint()); };

    // The banner's four tiles fill its canvas: the last one ends at the
    // strip's inner edge.
    QQuickItem *banner = findItem(root, QStringLiteral("banner"));
    const QRectF canvas = sceneRect(findItem(banner, QStringLiteral("bannerCanvas")));
    const QRectF last = sceneRect(findItem(banner, QStringLiteral("sessionsTwoCell")));
    EXPECT_NEAR(last.right(), canvas.right(), 0.5);
    EXPECT_NEAR(canvas.width(), 768, 0.5); // at most 768 wide, in 792 offered

    // The one-cell limits bar is green at 23 %, the star of the sessions
    // tile yellow at its top spoke.
    const QQuickItem *bar = findItem(findItem(banner, QStringLiteral("claudeOneCell")), QStringLiteral("oneCellBar"));
    const QRectF barRect = sceneRect(bar);
    const QColor green = pixel(QPointF(barRect.left() + barRect.width() * 0.05, barRect.bottom() - 1));
    EXPECT_GT(green.green(), green.red() + 60) << qPrintable(green.name());
    const QRectF star = sceneRect(findItem(findItem(banner, QStringLiteral("sessionsOneCell")), QStringLiteral("oneCellStar")));
    const QColor yellow = pixel(QPointF(star.center().x(), star.top() + star.height() * 0.2));
    EXPECT_TRUE(yellow.red() > 180 && yellow.green() > 140 && yellow.blue() < 90) << qPrintable(yellow.name());

    // An on chip is violet.
    const QRectF chip = sceneRect(findItem(root, QStringLiteral("chipOn")));
    EXPECT_TRUE(near(pixel(QPointF(chip.left() + 4, chip.center().y())), QColor(110, 86, 255), 12));
}

TEST(Screenshots, WidgetsPage)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    test::PagesDeck deck;
    deck.desktop.readers.batteryReading = BatteryReading{87, false, false, 200};
    FakeUserDefaults defaults;
    WindowModel model{defaults, [] { return ClaudeCodeSetup(QStringLiteral("/nonexistent-home"), std::nullopt); }};
    FakeUpdater updater;
    UpdatesModel updates(updater, QString());
    PageModels pages({deck.pageDeck(), model, deck.clock, deck.clipboard, deck.launcher, updates,
                      QStringLiteral("pt-BR"), QStringLiteral("3.1"), {}});
    MainWindow window(model, deck.core->pairing(), defaults,
                      {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), &pages});
    deck.core->settings().setShow(DeckSettings::Show::never, QStringLiteral("disk"));
    model.setSection(WindowSection::widgets);
    QSignalSpy frames(&window, &MainWindow::shownFrame);
    window.show();
    ASSERT_TRUE(frames.wait(10000));
    const auto item = [&window](const char *name) { return findItem(window.window()->contentItem(), QLatin1String(name)); };

    for (const bool dark : {false, true}) {
        window.appearance()->setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
        window.window()->resize(980, 1500);
        test::spin(std::chrono::milliseconds(600));
        const QImage shot = window.window()->grabWindow();
        ASSERT_TRUE(shot.save(shotPath(QStringLiteral("widgets-%1").arg(dark ? "dark" : "light"))));
        // Three rows of two cards, all on screen; the faded disk sizes.
        const QQuickItem *battery = item("widgetCard_battery");
        ASSERT_NE(battery, nullptr);
        EXPECT_LT(sceneRect(battery).bottom(), 1500);
        const QQuickItem *stage = findItem(const_cast<QQuickItem *>(item("widgetCard_disk")), QStringLiteral("sizeStage"));
        EXPECT_EQ(stage->opacity(), 0.45);
    }

    // Every one-cell example keeps its texts inside the tile: the number and
    // its unit end within the tile's padding, the small line is whole, and
    // no text is drawn in the padding on the right, for either disk line.
    window.appearance()->setScheme(Appearance::Scheme::Dark);
    deck.core->settings().setShow(DeckSettings::Show::always, QStringLiteral("disk"));
    for (const bool used : {false, true}) {
        deck.core->settings().setDiskShowsUsed(used);
        test::spin(std::chrono::milliseconds(600));
        const QImage shot = window.window()->grabWindow();
        ASSERT_TRUE(shot.save(shotPath(QStringLiteral("widgets-one-cell-%1").arg(used ? "used" : "free"))));
        const qreal ratio = shot.devicePixelRatio();
        for (const char *key : {"cpu", "gpu", "memory", "disk", "network", "battery"}) {
            SCOPED_TRACE(key);
            QQuickItem *card = item((std::string("widgetCard_") + key).c_str());
            ASSERT_NE(card, nullptr);
            QQuickItem *example = findItem(card, QStringLiteral("oneCellExample"));
            ASSERT_NE(example, nullptr);
            const QQuickItem *inner = example->parentItem()->parentItem();
            const QRectF room = sceneRect(inner);
            const QRectF tile = sceneRect(inner->parentItem());
            for (const char *part : {"bigValue", "bigUnit"}) {
                const QQuickItem *text = findItem(example, QLatin1String(part));
                if (text && text->isVisible()) {
                    EXPECT_LE(sceneRect(text).left() + text->property("contentWidth").toReal() * room.width() / inner->width(),
                              room.right() + 0.5) << part;
                }
            }
            const QQuickItem *small = findItem(example, QStringLiteral("exampleSmall"));
            ASSERT_NE(small, nullptr);
            EXPECT_FALSE(small->property("truncated").toBool()) << small->property("text").toString().toStdString();
            int lit = 0;
            for (int x = int((room.right() + 1) * ratio); x < int((tile.right() - 3) * ratio); ++x) {
                for (int y = int((room.top() + room.height() * 0.35) * ratio); y < int(room.bottom() * ratio); ++y)
                    lit += qMax(qMax(qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y))), qBlue(shot.pixel(x, y))) > 110;
            }
            EXPECT_EQ(lit, 0) << "text in the tile's right padding";
        }
    }

    // The narrowest window: one column, each card as wide as the page.
    window.appearance()->setScheme(Appearance::Scheme::Light);
    window.window()->resize(760, 1500);
    test::spin(std::chrono::milliseconds(600));
    ASSERT_TRUE(window.window()->grabWindow().save(shotPath(QStringLiteral("widgets-narrow"))));
    const QRectF cpu = sceneRect(item("widgetCard_cpu"));
    const QRectF gpu = sceneRect(item("widgetCard_gpu"));
    EXPECT_EQ(cpu.left(), gpu.left());
    EXPECT_NEAR(cpu.width(), sceneRect(item("pageStack")).width(), 0.5);
}
