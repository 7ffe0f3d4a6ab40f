/*
 * Checks the tray menu's items and actions, and how the tray icon is drawn and chosen. A menu
 * reads the server, keep-awake state and identity of a test deck together with an updates model,
 * and builds its items anew on each call. Actions go in through trigger and come out as changes to
 * the deck, the clipboard or the updater, or as signals for the app to handle. The icon tests work
 * on pixels: an SVG is drawn in the colour that suits the panel, and a badge marks the keep-awake
 * state.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTcpServer>

#include "pages/pagesdeck.h"
#include "trayicon.h"
#include "traymenu.h"
#include "updatesmodel.h"
#include "platform/fake/fakeupdater.h"
#include "platform/linux/packagemanagerupdater.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::PagesDeck;
using MenuAction = TrayMenuItem::Action;

namespace {

// What a tray menu reads and drives of a deck.
TrayMenu::Deck trayDeck(PagesDeck &deck)
{
    return {deck.core->server(), deck.core->keepAwake(), deck.core->identity()};
}

// An updater that runs but cannot check until the test says so.
struct Updates {
    FakeUpdater updater;
    UpdatesModel model{updater, QStringLiteral("brimtile.example")};
    Updates()
    {
        updater.checkAllowed = false;
        model.start();
    }
    // The model may learn of the changed flag only through the event loop, so this returns once
    // the model itself agrees.
    void allowChecks()
    {
        updater.changeFlags(true);
        EXPECT_TRUE(test::waitUntil([&] { return model.canCheck(); }));
    }
};

// "title|enabled|checked|action" per item, "---" for a separator.
QStringList describe(const QList<TrayMenuItem> &items)
{
    QStringList lines;
    for (const TrayMenuItem &item : items) {
        if (item.separator) {
            lines << QStringLiteral("---");
            continue;
        }
        lines << QStringLiteral("%1|%2|%3|%4")
                     .arg(item.title, item.enabled ? "on" : "off",
                          item.checkable ? (item.checked ? "checked" : "unchecked") : "-")
                     .arg(static_cast<int>(item.action));
    }
    return lines;
}

const QString kCopy = QStringLiteral("Copiar o link do deck|on|-|1");
const QString kSeparator = QStringLiteral("---");
const QString kSettings = QStringLiteral("Ajustes…|on|-|5");
const QString kQuit = QStringLiteral("Sair do Brimtile|on|-|4");

} // namespace

TEST(TrayMenu, ItemsFollowTheServerKeepAwakeAndUpdatesWhenBuilt)
{
    QTcpServer busy;
    // The system picks a free port and this socket holds it. One deck below is given that same
    // port and must fail to start, so the socket has to stay open until then.
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost));
    PagesDeck starting(QStringLiteral("mesa.local"), false);
    PagesDeck failed(QStringLiteral("mesa.local"), true, busy.serverPort());
    PagesDeck running;
    PagesDeck withoutHost(std::nullopt);
    // The failure is reported some time after the deck is made. A menu read too early could still
    // say that it is starting.
    ASSERT_TRUE(test::waitUntil([&] { return failed.core->server().status().kind == ServerStatus::Kind::Failed; }));

    Updates updates;
    // The menus share one updates model, so its state shows in each of them.
    TrayMenu startingMenu(trayDeck(starting), starting.clipboard, updates.model);
    TrayMenu failedMenu(trayDeck(failed), failed.clipboard, updates.model);
    TrayMenu runningMenu(trayDeck(running), running.clipboard, updates.model);
    TrayMenu localhostMenu(trayDeck(withoutHost), withoutHost.clipboard, updates.model);
    const QString keepAwakeOff = QStringLiteral("Manter acordado|on|unchecked|2");
    const QString updatesOff = QStringLiteral("Buscar atualizações…|off|-|3");

    // A deck that is starting or has failed has no link to copy, so the copy item is left out, not
    // greyed. That gives six items against the seven of the running deck.
    EXPECT_EQ(describe(startingMenu.items()),
              (QStringList{"Iniciando…|off|-|0", keepAwakeOff, kSeparator, kSettings, updatesOff, kQuit}));
    EXPECT_EQ(describe(failedMenu.items()),
              (QStringList{"As portas 7272–7292 estão ocupadas|off|-|0", keepAwakeOff, kSeparator, kSettings, updatesOff, kQuit}));
    EXPECT_EQ(describe(runningMenu.items()),
              (QStringList{QStringLiteral("Deck em mesa.local:%1|off|-|0").arg(running.port()), kCopy, keepAwakeOff,
                           kSeparator, kSettings, updatesOff, kQuit}));
    EXPECT_EQ(describe(localhostMenu.items()).first(), QStringLiteral("Deck em localhost:%1|off|-|0").arg(withoutHost.port()));
    EXPECT_EQ(runningMenu.items().last().shortcut, QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(runningMenu.items()[4].shortcut, QStringLiteral("Ctrl+,"));

    // Built anew at each opening: what changed since shows.
    updates.allowChecks();
    runningMenu.trigger(MenuAction::ToggleKeepAwake);
    // In the running menu, index 0 is the status line, 1 the copy item, 2 keep awake, 3 the
    // separator, 4 the settings, 5 the updates and 6 quit.
    const QStringList now = describe(runningMenu.items());
    EXPECT_EQ(now[2], QStringLiteral("Manter acordado|on|checked|2"));
    EXPECT_EQ(now[5], QStringLiteral("Buscar atualizações…|on|-|3"));
}

TEST(TrayMenu, LeavesOutTheUpdatesCommandWhereThePackageManagerInstallsNewVersions)
{
    PagesDeck deck;
    // With this updater the command is absent even after start, unlike the disabled item shown
    // when a check is merely not possible yet.
    PackageManagerUpdater updater;
    UpdatesModel updates(updater, QStringLiteral("brimtile.example"));
    updates.start();
    TrayMenu menu(trayDeck(deck), deck.clipboard, updates);
    EXPECT_EQ(describe(menu.items()),
              (QStringList{QStringLiteral("Deck em mesa.local:%1|off|-|0").arg(deck.port()), kCopy,
                           QStringLiteral("Manter acordado|on|unchecked|2"), kSeparator, kSettings, kQuit}));
}

TEST(TrayMenu, ActionsCopyToggleCheckShowSettingsAndQuit)
{
    PagesDeck deck;
    Updates updates;
    TrayMenu menu(trayDeck(deck), deck.clipboard, updates.model);
    int quits = 0;
    int settings = 0;
    QObject::connect(&menu, &TrayMenu::quitRequested, [&] { ++quits; });
    QObject::connect(&menu, &TrayMenu::settingsRequested, [&] { ++settings; });

    menu.trigger(MenuAction::CopyDeckLink);
    EXPECT_EQ(deck.clipboard.text, QStringLiteral("http://mesa.local:%1/").arg(deck.port()));

    EXPECT_EQ(menu.toolTip().toStdString(), "Brimtile");
    menu.trigger(MenuAction::ToggleKeepAwake);
    EXPECT_TRUE(deck.core->keepAwake().isActive());
    EXPECT_EQ(menu.toolTip().toStdString(), "Brimtile, mantendo o Mac acordado");
    menu.trigger(MenuAction::ToggleKeepAwake);
    EXPECT_FALSE(deck.core->keepAwake().isActive());
    // The system now refuses to keep the machine awake. The menu must report what really holds and
    // not what was asked for.
    deck.inhibitor->refuseInhibit = true;
    menu.trigger(MenuAction::ToggleKeepAwake);
    EXPECT_FALSE(menu.keepAwake()) << "a refused switch changes nothing";

    // Checks are still not allowed in this test, yet the request reaches the updater. trigger does
    // not look at whether an item is enabled, so that is left to the menu that shows it.
    menu.trigger(MenuAction::CheckForUpdates);
    EXPECT_EQ(updates.updater.checks, 1);
    menu.trigger(MenuAction::ShowSettings);
    EXPECT_EQ(settings, 1);
    // Read just before the Quit action, this shows that none of the earlier actions asked to quit.
    EXPECT_EQ(quits, 0);
    menu.trigger(MenuAction::Quit);
    EXPECT_EQ(quits, 1);

    PagesDeck stopped(QStringLiteral("mesa.local"), false);
    TrayMenu stoppedMenu(trayDeck(stopped), stopped.clipboard, updates.model);
    stoppedMenu.trigger(MenuAction::CopyDeckLink);
    EXPECT_FALSE(stopped.clipboard.text.has_value()) << "no deck running, nothing copied";
}

// Where the clipboard cannot be set from the background, or the copy did
// not take, the menu asks for the window that shows the link instead of
// doing nothing; a copy that took asks for nothing.
TEST(TrayMenu, CopyThatDoesNotReachOtherAppsAsksForTheWindowWithTheLink)
{
    struct Case {
        const char *name;
        Clipboard::Outcome outcome;
        bool asksForWindow;
    };
    const Case cases[] = {
        {"copied", Clipboard::Outcome::Copied, false},
        {"not on this desktop", Clipboard::Outcome::NotOnThisDesktop, true},
        {"program missing", Clipboard::Outcome::MissingProgram, true},
        {"did not take", Clipboard::Outcome::Failed, true},
    };
    Updates updates;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own deck, so the clipboard starts without text and a copy from the
        // case before cannot be mistaken for this one.
        PagesDeck deck;
        deck.clipboard.background = c.outcome;
        TrayMenu menu(trayDeck(deck), deck.clipboard, updates.model);
        int asked = 0;
        QObject::connect(&menu, &TrayMenu::deckLinkRequested, [&] { ++asked; });
        menu.trigger(MenuAction::CopyDeckLink);
        EXPECT_EQ(asked, c.asksForWindow ? 1 : 0);
        // The two results exclude each other: either the text was set, or the window was asked
        // for.
        EXPECT_EQ(deck.clipboard.text.has_value(), !c.asksForWindow);
    }
}

TEST(TrayMenu, KeepAwakeSwitchedByADeckReachesTheIcon)
{
    PagesDeck deck;
    Updates updates;
    TrayMenu menu(trayDeck(deck), deck.clipboard, updates.model);
    int changes = 0;
    QObject::connect(&menu, &TrayMenu::keepAwakeChanged, [&] { ++changes; });
    const QString token = deck.core->pairing().addDevice(QStringLiteral("phone"), QStringLiteral("Telefone"), QStringLiteral("ios"));
    // The switch is made through the web API by a paired device, not through the menu. The menu
    // must hear of it from the shared keep-awake state, and the count of 1 shows that it signals
    // once for one switch.
    const auto run = deck.request("POST", "/api/v1/actions/keep-awake/run?token=" + token.toUtf8(), "");
    EXPECT_EQ(run.status, 200);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(menu.toolTip().toStdString(), "Brimtile, mantendo o Mac acordado");
    EXPECT_EQ(describe(menu.items())[2], QStringLiteral("Manter acordado|on|checked|2"));
}

TEST(TrayIcon, GlyphTakesThePanelColourAndTheBadgeIsCutIntoTheCorner)
{
    const QSize size(36, 36);
    const QString plainSvg = trayIconPath(kTrayIconName);
    const QImage light = trayGlyph(plainSvg, size, trayGlyphColor(PanelTone::Light));
    const QImage dark = trayGlyph(plainSvg, size, trayGlyphColor(PanelTone::Dark));
    ASSERT_EQ(light.size(), size);
    // A key of the glyph's top row, and the gap between the rows.
    const QPoint key(7, 10);
    const QPoint gap(7, 17);
    // The tone names the panel and not the glyph, so a light panel gets black ink and a dark one
    // white.
    EXPECT_EQ(light.pixelColor(key), QColor(Qt::black));
    EXPECT_EQ(dark.pixelColor(key), QColor(Qt::white));
    EXPECT_EQ(light.pixelColor(gap).alpha(), 0);
    // A file that cannot be read gives transparent pixels, so the missing picture leaves no stray
    // mark.
    EXPECT_EQ(trayGlyph(QStringLiteral("/nonexistent.svg"), size, trayGlyphColor(PanelTone::Light)).pixelColor(key).alpha(), 0);

    // The badged icon, at 36 pixels (2 pixels per unit): a 12-pixel dot in
    // the top-right corner, a 3-pixel clear ring around it, the rest of the
    // glyph as it was.
    for (const PanelTone tone : {PanelTone::Light, PanelTone::Dark}) {
        // The dot is centred at (30, 6) with a radius of 6, so it touches the right edge at 36 and
        // the top at 0. The ring adds 3, which makes a radius of 9. Pixel (30, 13) is 7 below the
        // centre and falls in the ring, (21, 6) is 9 to the left and lies on its rim, and (19, 6)
        // is 11 away and stays as it was.
        const QImage plain = trayGlyph(plainSvg, size, trayGlyphColor(tone));
        const QImage badged = trayGlyph(trayIconPath(kTrayAwakeIconName), size, trayGlyphColor(tone));
        const QColor ink = tone == PanelTone::Dark ? QColor(Qt::white) : QColor(Qt::black);
        EXPECT_EQ(badged.pixelColor(30, 6), ink) << "dot centre";
        EXPECT_EQ(badged.pixelColor(34, 6), ink) << "the dot reaches the right edge";
        EXPECT_EQ(badged.pixelColor(30, 1), ink) << "and the top edge";
        EXPECT_EQ(plain.pixelColor(30, 13), ink);
        EXPECT_EQ(badged.pixelColor(30, 13).alpha(), 0) << "ring below the dot, cut out of the top-right key";
        // The ring takes the middle key's top-right corner (the pixel's edge
        // lies on the ring's, hence a little slack).
        EXPECT_GE(plain.pixelColor(21, 6).alpha(), 100);
        EXPECT_LE(badged.pixelColor(21, 6).alpha(), 25) << "ring left of the dot, cut out of the middle key";
        EXPECT_EQ(badged.pixelColor(19, 6), ink) << "the middle key outside the ring";
        EXPECT_EQ(badged.pixelColor(7, 25), ink) << "the bottom row untouched";
        EXPECT_EQ(badged.pixelColor(gap).alpha(), 0);
    }
}

TEST(TrayIcon, PanelToneFollowsWhatIsKnownOfThePanelThenTheScheme)
{
    // A known panel colour is judged by its lightness alone. The two examples lie far from the
    // middle, so they do not fix where dark turns into light.
    EXPECT_EQ(panelToneOf(QColor(32, 32, 34)), PanelTone::Dark);
    EXPECT_EQ(panelToneOf(QColor(240, 240, 240)), PanelTone::Light);
    struct Case {
        const char *desktop;
        bool dark;
        PanelTone tone;
    };
    // GNOME Shell's top bar is black in both schemes; its Classic session
    // and other desktops draw panels in the scheme's colours.
    const Case cases[] = {
        {"GNOME", false, PanelTone::Dark},          {"ubuntu:GNOME", false, PanelTone::Dark},
        {"Unity", false, PanelTone::Dark},          {"GNOME-Classic:GNOME", false, PanelTone::Light},
        {"GNOME-Classic:GNOME", true, PanelTone::Dark}, {"KDE", false, PanelTone::Light},
        {"KDE", true, PanelTone::Dark},             {"", false, PanelTone::Light},
        {"XFCE", true, PanelTone::Dark},
    };
    // The desktop name is a list separated by colons, so "ubuntu:GNOME" is split and GNOME is
    // found in second place. "GNOME-Classic:GNOME" holds both names, and Classic must win, or a
    // light scheme would be given a dark panel.
    for (const Case &c : cases)
        EXPECT_EQ(trayPanelTone(QString::fromLatin1(c.desktop).split(QLatin1Char(':'), Qt::SkipEmptyParts), c.dark), c.tone) << c.desktop << " dark:" << c.dark;
}

TEST(TrayIcon, IconsComeInEveryTraySizeForEachToneAndStateAndAreDrawnOnce)
{
    TrayIcons icons;
    const QIcon plain = icons.icon(PanelTone::Dark, false);
    const QIcon badged = icons.icon(PanelTone::Dark, true);
    EXPECT_EQ(plain.availableSizes().size(), std::size(TrayIcons::kSizes));
    // Equal cache keys mean that both calls return the same icon data, so asking again on each
    // state change costs no new drawing. The tone is part of the choice, hence the different key
    // for a light panel.
    EXPECT_EQ(icons.icon(PanelTone::Dark, true).cacheKey(), badged.cacheKey()) << "kept, not drawn again";
    EXPECT_NE(icons.icon(PanelTone::Light, true).cacheKey(), badged.cacheKey());

    // Named after the symbolic icons, which are there to be looked up.
    EXPECT_EQ(plain.name(), kTrayIconName);
    EXPECT_EQ(badged.name(), kTrayAwakeIconName);
    EXPECT_EQ(icons.icon(PanelTone::Light, false).name(), kTrayIconName);
    for (const QString &name : {kTrayIconName, kTrayAwakeIconName})
        EXPECT_TRUE(QFileInfo(trayIconPath(name)).isFile()) << name.toStdString();

    // At 32 pixels the ring around the dot takes the glyph's top-right key;
    // the dot itself is white on a dark panel.
    const QImage plainImage = plain.pixmap(QSize(32, 32)).toImage();
    const QImage badgedImage = badged.pixmap(QSize(32, 32)).toImage();
    ASSERT_EQ(plainImage.size(), QSize(32, 32));
    EXPECT_EQ(badgedImage.pixelColor(29, 4), QColor(Qt::white));
    EXPECT_EQ(plainImage.pixelColor(22, 10).alpha(), 255) << "a glyph key pixel";
    EXPECT_EQ(badgedImage.pixelColor(22, 10).alpha(), 0) << "cut out by the ring";
}
