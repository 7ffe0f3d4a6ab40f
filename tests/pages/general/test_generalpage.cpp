/*
 * Tests the general page and the PageModels factory that makes the window's pages. The General
 * fixture joins a page to a deck, a temporary home and a Claude Code watch, and the tests change
 * one of these and read the page's texts, colours and switches, or act on the page and look at the
 * deck, the home or the signals sent. The factory tests go one level up and check that requests
 * from the pages reach the window and that an open editor gets its models. Server starts and
 * monitor answers come later, so they are awaited with waitUntil.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>

#include "actions/launchatlogin.h"
#include "claude/claudetesting.h"
#include "appchoosermodel.h"
#include "buttonspagemodel.h"
#include "devicespage.h"
#include "editorrowmodels.h"
#include "filechoosermodel.h"
#include "generalpage.h"
#include "iconpickermodel.h"
#include "pagemodels.h"
#include "updatesmodel.h"
#include "windowmodel.h"
#include "pages/pagesdeck.h"
#include "platform/fake/fakeuserdefaults.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::PagesDeck;
using namespace std::chrono_literals;

namespace {

// A general page over a deck, with a home of its own for Claude Code and
// the autostart entry.
struct General {
    PagesDeck &deck;
    test::TempHome home;
    FakeUserDefaults defaults;
    // Members are built in the order they are declared: the watch needs defaults and home, and the
    // page needs the watch, so moving one of them up would hand out something not yet built.
    ClaudeCodeWatch watch{defaults, ClaudeCodeWatch::defaultMakeSetup(home.path())};
    GeneralPage page;

    // The autostart folder lies in the temporary home, so switching launch at login does not touch
    // the real one of whoever runs the tests.
    explicit General(PagesDeck &d, const QString &version = QStringLiteral("2.4.1"))
        : deck(d)
        , page({d.core->server(), d.core->pairing(), d.core->feeds(), d.core->keepAwake(), d.core->identity()}, watch,
               d.clock, d.clipboard,
               std::make_unique<LaunchAtLogin>(home.file(QStringLiteral(".config/autostart")), QStringLiteral("/usr/bin/brimtile")),
               version)
    {
    }
};

} // namespace

TEST(GeneralPage, StatusCardFollowsTheServerAndRetriesBusyPorts)
{
    auto busy = std::make_unique<QTcpServer>();
    // Listening without a port number lets the system pick a free one. Holding it open is what
    // makes the second deck fail, since that deck is told to use the same port.
    ASSERT_TRUE(busy->listen(QHostAddress::LocalHost));
    const quint16 port = busy->serverPort();
    // This deck is not started, so its page stays in the starting state for the whole test.
    PagesDeck starting(QStringLiteral("mesa.local"), false);
    PagesDeck failed(QStringLiteral("mesa.local"), true, port);
    ASSERT_TRUE(test::waitUntil([&] { return failed.core->server().status().kind == ServerStatus::Kind::Failed; }));
    General startingPage(starting);
    General failedPage(failed);

    EXPECT_EQ(startingPage.page.statusTitle().toStdString(), "O Brimtile está iniciando…");
    EXPECT_EQ(startingPage.page.statusColor(), QColor(255, 214, 10));
    EXPECT_EQ(startingPage.page.deckAddress(), QString());
    EXPECT_FALSE(startingPage.page.portsBusy());

    EXPECT_EQ(failedPage.page.statusTitle().toStdString(), "O deck não abriu");
    EXPECT_EQ(failedPage.page.statusColor(), QColor(255, 69, 58));
    EXPECT_TRUE(failedPage.page.portsBusy());
    EXPECT_EQ(failedPage.page.portsTitle().toStdString(), "As portas 7272–7292 estão ocupadas");
    failedPage.page.copyAddress();
    EXPECT_FALSE(failed.clipboard.text.has_value()) << "no address, nothing to copy";

    // "Tentar de novo" once the port is free: the deck comes on the air.
    busy.reset();
    failedPage.page.retry();
    ASSERT_TRUE(test::waitUntil([&] { return failed.core->server().status().isRunning(); }));
    EXPECT_EQ(failedPage.page.statusTitle().toStdString(), "O deck está no ar");
    EXPECT_EQ(failedPage.page.statusColor(), QColor(48, 209, 88));
    EXPECT_EQ(failedPage.page.deckAddress(), QStringLiteral("http://mesa.local:%1/").arg(port));
    EXPECT_FALSE(failedPage.page.portsBusy());

    failedPage.page.copyAddress();
    EXPECT_EQ(failed.clipboard.text, failedPage.page.deckAddress()) << "the copied text is the shown one";
    EXPECT_EQ(failedPage.page.copyTitle().toStdString(), "Copiado");
    failed.clock.advance(2s);
    EXPECT_EQ(failedPage.page.copyTitle().toStdString(), "Copiar o link");
}

TEST(GeneralPage, DevicesLineCountsDevicesAndTellsWhenClaudeCodePosts)
{
    PagesDeck deck;
    General g(deck);
    int changes = 0;
    QObject::connect(&g.page, &GeneralPage::devicesLineChanged, [&] { ++changes; });
    EXPECT_EQ(g.page.devicesLine().toStdString(), "Nenhum aparelho conectado");
    deck.core->pairing().addDevice(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("web"));
    EXPECT_EQ(g.page.devicesLine().toStdString(), "1 aparelho conectado");
    deck.core->pairing().addDevice(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("web"));
    EXPECT_EQ(g.page.devicesLine().toStdString(), "2 aparelhos conectados");
    // The line goes by the posted feed group: an empty item list is enough for Claude Code to
    // count as connected, and no settings file is written in this test.
    ASSERT_EQ(deck.core->feeds().apply(R"({"source":"conta","group":{"id":"claude-code","title":"Claude Code"},"items":[]})"),
              FeedStore::PostResult::Accepted);
    EXPECT_EQ(g.page.devicesLine().toStdString(), "2 aparelhos conectados · Claude Code conectado");
    // Two devices and one post, so one signal for each change of the text; reading the line sends
    // none.
    EXPECT_EQ(changes, 3);
}

TEST(GeneralPage, SwitchesVersionAndRequestsOfTheWindow)
{
    PagesDeck deck;
    General g(deck);
    EXPECT_EQ(g.page.versionLine().toStdString(), "Versão 2.4.1 · Um app da Marlo");
    // A null version falls back to 1.0 in the line.
    General unversioned(deck, QString());
    EXPECT_EQ(unversioned.page.versionLine().toStdString(), "Versão 1.0 · Um app da Marlo");

    g.page.setKeepAwake(true);
    EXPECT_TRUE(deck.core->keepAwake().isActive());
    EXPECT_TRUE(g.page.keepAwake());
    deck.inhibitor->refuseInhibit = true;
    // The switch is turned off first because it is already on and held from before the refusal.
    // Turning it on again makes a new request, which is the one refused.
    g.page.setKeepAwake(false);
    g.page.setKeepAwake(true);
    EXPECT_FALSE(g.page.keepAwake()) << "refused: the switch shows the real state";

    EXPECT_FALSE(g.page.launchAtLogin());
    g.page.setLaunchAtLogin(true);
    EXPECT_TRUE(g.page.launchAtLogin());
    EXPECT_TRUE(g.home.exists(QStringLiteral(".config/autostart/brimtile.desktop")));
    g.page.setLaunchAtLogin(false);
    EXPECT_FALSE(g.home.exists(QStringLiteral(".config/autostart/brimtile.desktop")));

    int devicesPage = 0;
    int quits = 0;
    QList<ClaudeConnectRequest> sheets;
    QObject::connect(&g.page, &GeneralPage::devicesPageRequested, [&] { ++devicesPage; });
    QObject::connect(&g.page, &GeneralPage::quitRequested, [&] { ++quits; });
    QObject::connect(&g.page, &GeneralPage::claudeConnectRequested, [&](const ClaudeConnectRequest &r) { sheets << r; });
    g.page.connectDevice();
    g.page.quit();
    // Asked twice on purpose: the two requests want the same things, so the id is what lets a
    // receiver tell the second from the first.
    g.page.connectClaude();
    g.page.connectClaude();
    EXPECT_EQ(devicesPage, 1);
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_TRUE(sheets[0].limits && sheets[0].sessions && !sheets[0].only.has_value());
    EXPECT_NE(sheets[0].id, sheets[1].id) << "a fresh request each time";
}

TEST(GeneralPage, OffersTheFirstFoundClaudeCodeUntilDismissed)
{
    PagesDeck deck;
    General g(deck);
    EXPECT_FALSE(g.page.hasClaudeNotice());
    // Two settings folders stand for two accounts. They are written after the page was made, and
    // the notice is expected once refresh() has looked at the home again.
    g.home.write(QStringLiteral(".claude/settings.json"), "{}");
    g.home.write(QStringLiteral(".claude-work/settings.json"), "{}");
    g.watch.refresh();
    ASSERT_FALSE(g.watch.notices().isEmpty());
    ASSERT_EQ(g.watch.notices().first().kind, ClaudeCodeWatch::Notice::Kind::Found);
    ASSERT_TRUE(g.page.hasClaudeNotice());
    const QStringList folders = g.watch.notices().first().folders;
    EXPECT_EQ(g.page.claudeNoticeText(),
              QStringLiteral("Achei o Claude Code em %1 (%2). Conecte para ver os limites e as sessões no deck.")
                  .arg(accountCountText(folders), placeName(folders)));
    // The expected text above is built with accountCountText() and placeName(), so an error in the
    // count would pass there unseen. This line pins the count itself.
    EXPECT_TRUE(g.page.claudeNoticeText().startsWith(QStringLiteral("Achei o Claude Code em 2 contas (")));

    g.page.dismissClaudeNotice();
    EXPECT_FALSE(g.page.hasClaudeNotice());
    EXPECT_EQ(g.page.claudeNoticeText(), QString());
}

// The page factory over a deck of fakes, as the app makes it.
struct PagesFactory {
    // The deck has to stay first, because models is built from it, and the references below have
    // to follow models, because they point into it.
    PagesDeck deck;
    test::PagesModels models{deck};
    test::TempHome &home = models.home;
    WindowModel &window = models.window;
    UpdatesModel &updates = models.updates;
    PageModels &pages = models.pages;
};

TEST(PageModels, MakesEachPageAfreshAndPassesItsRequestsToTheWindow)
{
    PagesFactory factory;
    PagesDeck &deck = factory.deck;
    WindowModel &window = factory.window;
    UpdatesModel &updates = factory.updates;
    PageModels &pages = factory.pages;

    // The caller owns a page made by the factory, hence the unique_ptr. The updates model checked
    // at the end is the shared one, compared by address and not taken over.
    std::unique_ptr<GeneralPage> first(pages.general());
    std::unique_ptr<GeneralPage> second(pages.general());
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(first->versionLine().toStdString(), "Versão 1.2.3 · Um app da Marlo");

    first->connectDevice();
    EXPECT_EQ(window.section(), WindowSection::devices);
    QSignalSpy quits(&pages, &PageModels::quitRequested);
    // The first page asked for the devices section and the second one asks to quit, so both pages
    // are seen to be connected and not just the latest.
    second->quit();
    EXPECT_EQ(quits.size(), 1);

    std::unique_ptr<DevicesPage> devices(pages.devices());
    EXPECT_EQ(devices->deckAddress(), QStringLiteral("http://mesa.local:%1/").arg(deck.port()));
    EXPECT_EQ(pages.updates(), &updates);
}

TEST(PageModels, ButtonsPageMakesTheOpenEditorsControlsOverTheCore)
{
    PagesFactory factory;
    PageModels &pages = factory.pages;
    const QString applications = factory.home.file(QStringLiteral(".local/share/applications"));
    QDir().mkpath(applications);
    test::writeFile(applications + QStringLiteral("/org.example.Notes.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Notes\nName[pt_BR]=Notas\n");
    // The data home points at the folder with the one entry, and the system folders at a path that
    // is not created. Applications installed on the machine therefore stay out of the list, and
    // the count can be exactly 1. Both have to be set before the app chooser is asked for.
    test::ScopedEnv dataHome("XDG_DATA_HOME", factory.home.file(QStringLiteral(".local/share")).toUtf8());
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", factory.home.file(QStringLiteral("no-share")).toUtf8());

    std::unique_ptr<ButtonsPageModel> page(pages.buttons());
    EXPECT_EQ(page->keyAccess(), nullptr) << "no editor is open";
    // Opens an editor. Before this keyAccess() is null; from here on the page hands out models.
    page->newButton();
    // The models belong to the open editor.
    IconPickerModel *picker = page->iconPicker(QStringLiteral("home"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), factory.deck.core->icons().names().size());
    EXPECT_EQ(picker->glyph(), QStringLiteral("home"));
    AppChooserModel *apps = page->appChooser();
    ASSERT_EQ(apps->count(), 1);
    EXPECT_EQ(apps->appAt(0).value(QStringLiteral("name")).toString(), QStringLiteral("Notas"));
    EXPECT_EQ(page->fileChooser()->folder(), QDir::cleanPath(QDir::homePath()));
    EXPECT_TRUE(page->keyAccess()->isAllowed());
    MonitorNowModel *monitor = page->monitorNow();
    // The monitor's answer does not come at once, so the text is read after hasAsked() turns true.
    EXPECT_TRUE(test::waitUntil([&] { return monitor->hasAsked(); }));
    EXPECT_EQ(monitor->text(), QStringLiteral("DisplayPort 1"));
}
