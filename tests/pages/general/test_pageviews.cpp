// The general page's view over its model, a real deck server on a loopback
// port and the fake desktop, offscreen: what the view shows and what its
// controls do when clicked or pressed from the keyboard.

#include <gtest/gtest.h>

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "generalpage.h"
#include "iconimageprovider.h"
#include "pages/pagesdeck.h"
#include "pages/pagestesting.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::findItem;
using test::PagesDeck;

namespace {

// A page view of the module in a window of its own, laid out as the main
// window's detail column lays its pages out.
struct ViewHost {
    // Members are destroyed in reverse order, so the view goes first, while the window it sits in
    // and the engine that runs its bindings still exist. Keep the engine above the other two.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;

    // A constructor cannot hold gtest's ASSERT macros, which return from the function, so a failed
    // load is recorded with EXPECT and the constructor leaves early with a null view.
    ViewHost(const QString &file, const QVariantMap &properties)
    {
        // The import path, language and image provider are set before the component is loaded, so
        // the view's first bindings already see them. The engine takes ownership of the provider,
        // which is why nothing deletes it here.
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.setUiLanguage(QStringLiteral("pt-BR"));
        engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider(QStringLiteral(BRIMTILE_ICON_FOLDER)));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Brimtile/Pages/") + file));
        // The properties are handed over as part of creation, so bindings on the page and its
        // models do not first run against null. The cast gives null when the root object is not an
        // item, and the check below catches that as well as a failed load.
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        EXPECT_TRUE(view) << qPrintable(component.errorString());
        if (!view)
            return;
        window.resize(760, 1200);
        // This sets the visual parent and not the owner: the unique_ptr still deletes the view.
        view->setParentItem(window.contentItem());
        view->setX(28);
        view->setY(8);
        // 760 less 56 leaves 704, so the 28 pixels to the left of the view are matched by 28 on
        // its right.
        view->setWidth(760 - 56);
        window.show();
        // The tests send real mouse and key events to the window, so they must not begin before it
        // is on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QQuickItem *item(const QString &name) const { return findItem(view.get(), name); }
    // A missing item yields a text such as "<devicesLine missing>", so the comparison fails with
    // the item's name in its message and no null pointer is followed.
    QString text(const QString &name) const
    {
        const QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<%1 missing>").arg(name);
    }
    // The ASSERT leaves this helper alone, not the test that called it: a missing item is recorded
    // as a failure and the test's next statements still run.
    void click(const QString &name)
    {
        QQuickItem *found = item(name);
        ASSERT_NE(found, nullptr) << qPrintable(name);
        test::clickItem(&window, found);
    }
    // Keys are sent to the window, which passes them to the item with active focus. Focus is
    // therefore forced onto the item first, with the reason that moving by Tab would give.
    void press(const QString &name, Qt::Key key)
    {
        QQuickItem *found = item(name);
        ASSERT_NE(found, nullptr) << qPrintable(name);
        found->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, key);
    }
};

// The order of the members is the order of setup: the models are built over the deck, the page
// comes from the models, and the view gets plain pointers to the page and to the updates model.
// Teardown runs backwards, so the view is gone before anything it points to. Moving a member up or
// down breaks one of these two.
struct General {
    PagesDeck deck;
    test::PagesModels models{deck};
    std::unique_ptr<GeneralPage> page{models.pages.general()};
    ViewHost host{QStringLiteral("GeneralPageView.qml"),
                  {{QStringLiteral("page"), QVariant::fromValue(page.get())},
                   {QStringLiteral("updates"), QVariant::fromValue(&models.updates)}}};
};

} // namespace

TEST(GeneralPageView, StatusCardShowsTheDeckAndItsButtonsCopyAndAskForTheDevicesPage)
{
    General g;
    ViewHost &h = g.host;
    // The expected address is built from the port the running deck reports, because the port is
    // not fixed.
    const QString address = QStringLiteral("http://mesa.local:%1/").arg(g.deck.port());
    EXPECT_EQ(h.text(QStringLiteral("statusTitle")).toStdString(), "O deck está no ar");
    EXPECT_EQ(h.text(QStringLiteral("deckAddress")), address);
    EXPECT_EQ(h.text(QStringLiteral("devicesLine")).toStdString(), "Nenhum aparelho conectado");
    EXPECT_EQ(h.text(QStringLiteral("versionLine")).toStdString(), "Versão 1.2.3 · Um app da Marlo");
    EXPECT_FALSE(h.item(QStringLiteral("portsProblem"))->isVisible());
    EXPECT_FALSE(h.item(QStringLiteral("claudeNotice"))->isVisible());

    // The device is added directly to the pairing in the core, without any click. The line is read
    // in the next statement with no waiting, so the change has to reach the view synchronously.
    g.deck.core->pairing().addDevice(QStringLiteral("phone"), QStringLiteral("Telefone"), QStringLiteral("ios"));
    EXPECT_EQ(h.text(QStringLiteral("devicesLine")).toStdString(), "1 aparelho conectado");

    h.click(QStringLiteral("copyLinkButton"));
    EXPECT_EQ(g.deck.clipboard.text, address);
    // The button's own label confirms the copy, and it has to change during the click itself,
    // since nothing is waited for.
    EXPECT_EQ(h.text(QStringLiteral("copyLinkButton")).toStdString(), "Copiado");

    WindowModel &window = g.models.window;
    h.press(QStringLiteral("connectDeviceButton"), Qt::Key_Space);
    EXPECT_EQ(window.section(), WindowSection::devices);
    // The section is put back to general between the two keys. Without this the second check would
    // pass on what Space had already done.
    window.setSection(WindowSection::general);
    h.press(QStringLiteral("connectDeviceButton"), Qt::Key_Return);
    EXPECT_EQ(window.section(), WindowSection::devices);
}

TEST(GeneralPageView, SiteLinkOpensTheMakersSiteAndQuitAsksTheApp)
{
    General g;
    ViewHost &h = g.host;
    EXPECT_EQ(h.text(QStringLiteral("siteLink")).toStdString(), "Ver o site da Marlo");
    EXPECT_EQ(g.page->siteTip().toStdString(), "Abre marlo.app no navegador");
    h.click(QStringLiteral("siteLink"));
    // The fake launcher records the request as "open:" plus the address, so no browser starts.
    EXPECT_EQ(g.deck.launcher.calls, QStringList{QStringLiteral("open:https://marlo.app/")});
    h.press(QStringLiteral("siteLink"), Qt::Key_Return);
    // The list was not cleared after the click, so Return brings the count from 1 to 2.
    EXPECT_EQ(g.deck.launcher.calls.size(), 2);

    // The spy has to be connected before the click, as a signal sent earlier would not be counted.
    // Quitting is only a request here, so the test process carries on.
    QSignalSpy quits(&g.models.pages, &PageModels::quitRequested);
    h.click(QStringLiteral("quitButton"));
    EXPECT_EQ(quits.count(), 1);
}

TEST(GeneralPageView, SwitchesReachKeepAwakeAndTheAutostartEntry)
{
    General g;
    ViewHost &h = g.host;
    KeepAwake &keepAwake = g.deck.core->keepAwake();
    QQuickItem *keepAwakeSwitch = h.item(QStringLiteral("keepAwakeSwitch"));
    ASSERT_NE(keepAwakeSwitch, nullptr);
    EXPECT_FALSE(keepAwakeSwitch->property("checked").toBool());

    h.click(QStringLiteral("keepAwakeSwitch"));
    // Keep-awake does not become active within the click, so the test runs the event loop until it
    // does. The switch is read after that, when it should agree with the real state.
    ASSERT_TRUE(test::waitUntil([&] { return keepAwake.isActive(); }));
    EXPECT_TRUE(keepAwakeSwitch->property("checked").toBool());
    EXPECT_TRUE(g.deck.inhibitor->calls.first().startsWith(QStringLiteral("inhibit:")));
    h.press(QStringLiteral("keepAwakeSwitch"), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return !keepAwake.isActive(); }));
    EXPECT_FALSE(keepAwakeSwitch->property("checked").toBool());

    // The desktop refuses: the switch falls back to what keep-awake is.
    g.deck.inhibitor->refuseInhibit = true;
    h.click(QStringLiteral("keepAwakeSwitch"));
    // A refusal ends in the state it started from, so there is no change to wait for. The loop
    // runs for 50 milliseconds to give a wrong change time to show.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_FALSE(keepAwakeSwitch->property("checked").toBool());

    // A deck's keep-awake button moves the switch too.
    g.deck.inhibitor->refuseInhibit = false;
    // Adding the device returns the token that the request below carries in its query.
    const QString token = g.deck.core->pairing().addDevice(QStringLiteral("phone"), QStringLiteral("Telefone"), QStringLiteral("ios"));
    EXPECT_EQ(g.deck.request("POST", "/api/v1/actions/keep-awake/run?token=" + token.toUtf8(), "").status, 200);
    EXPECT_TRUE(test::waitUntil([&] { return keepAwakeSwitch->property("checked").toBool(); }));

    // The entry is looked up under the test's own home folder, and its absence is checked first so
    // that the file found later must come from the click.
    const QString entry = g.models.home.file(QStringLiteral(".config/autostart/brimtile.desktop"));
    EXPECT_FALSE(QFile::exists(entry));
    h.click(QStringLiteral("launchAtLoginSwitch"));
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(h.item(QStringLiteral("launchAtLoginSwitch"))->property("checked").toBool());
}

TEST(GeneralPageView, UpdatesRowSaysThePackageManagerBringsNewVersionsAndOffersNoChecks)
{
    General g;
    ViewHost &h = g.host;
    const QQuickItem *row = h.item(QStringLiteral("updatesRow"));
    ASSERT_NE(row, nullptr);
    // The title and subtitle are searched for from the row down, not from the whole page. The cast
    // is there because the lookup takes a non-const item.
    EXPECT_EQ(findItem(const_cast<QQuickItem *>(row), QStringLiteral("rowTitle"))->property("text").toString().toStdString(),
              "Atualizações");
    EXPECT_EQ(findItem(const_cast<QQuickItem *>(row), QStringLiteral("rowSub"))->property("text").toString().toStdString(),
              "O Brimtile não se atualiza sozinho: uma versão nova se instala pelo gerenciador de pacotes do sistema.");
    QQuickItem *title = findItem(const_cast<QQuickItem *>(row), QStringLiteral("rowTitle"));
    QQuickItem *sub = findItem(const_cast<QQuickItem *>(row), QStringLiteral("rowSub"));
    // Both positions are mapped into the row's coordinates, so they compare correctly even if the
    // two texts have different parents. A title at y 10 and 20 high, for example, needs the
    // subtitle at 30 or lower.
    EXPECT_GE(sub->mapToItem(row, QPointF()).y(), title->mapToItem(row, QPointF()).y() + title->height())
        << "the subtitle sits under the title";
    // The controls are hidden rather than left out of the tree, so the lookup still has to find
    // them.
    EXPECT_FALSE(h.item(QStringLiteral("checkUpdatesButton"))->isVisible());
    QQuickItem *automatic = h.item(QStringLiteral("autoUpdatesSwitch"));
    EXPECT_FALSE(automatic->isVisible());
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_FALSE(g.models.updates.isRunning());
}

TEST(GeneralPageView, FoundClaudeCodeOpensTheConnectSheetOverThePage)
{
    General g;
    ViewHost &h = g.host;
    g.models.home.write(QStringLiteral(".claude/settings.json"), "{}");
    // The settings file is written first, because the refresh is what makes the model notice it.
    g.models.window.claude().refresh();
    ASSERT_TRUE(h.item(QStringLiteral("claudeNotice"))->isVisible());
    // The search starts at the window's content item, since the sheet is shown over the page and
    // not inside the view that the host's own lookup covers.
    EXPECT_EQ(findItem(h.window.contentItem(), QStringLiteral("sheetView")), nullptr);

    h.press(QStringLiteral("connectClaudeButton"), Qt::Key_Space);
    ASSERT_NE(g.page->sheet(), nullptr);
    // The page has its sheet as soon as the key is handled, but the item that draws it may come
    // later, so this one is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return findItem(h.window.contentItem(), QStringLiteral("sheetView")) != nullptr; }));
    EXPECT_EQ(g.page->sheet()->property("places").toList().size(), 1) << "the found folder is offered";

    // Escape closes the sheet, which stores nothing.
    QTest::keyClick(&h.window, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return g.page->sheet() == nullptr; }));
    EXPECT_EQ(g.models.home.read(QStringLiteral(".claude/settings.json")), QByteArray("{}"));
}
