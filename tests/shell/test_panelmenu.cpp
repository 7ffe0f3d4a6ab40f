// The app's tray menu over com.canonical.dbusmenu, on a private session bus,
// through a real deck server's states, as panels read it: GNOME's, which
// keeps what it read of the entries it knows, and Plasma's.

#include <gtest/gtest.h>

#include <memory>

#include <QDBusConnection>
#include <QTcpServer>

#include "actions/privatebus.h"
#include "pages/pagesdeck.h"
#include "platform/linux/dbustraymenu.h"
#include "platform/linux/packagemanagerupdater.h"
#include "shell/appwindows.h"
#include "shell/dbusmenureaders.h"
#include "support/testsupport.h"
#include "traymenu.h"
#include "updatesmodel.h"

using namespace brimtile;

// The app's tray menu, on a private session bus, follows the deck server
// through its states while two panels watch it, one that keeps what it read
// of known entries (as GNOME's does) and one that reads it as Plasma's does:
// after every change, and after every opening, each panel's menu is the
// whole menu as the app gives it.
TEST(PanelMenu, PanelsSeeTheMenuAsItIsThroughEveryServerState)
{
    const QString path = QStringLiteral("/Menu");
    test::PrivateBus bus;
    if (!bus.problem().isEmpty())
        BRIMTILE_SKIP() << bus.problem().toStdString();

    // The deck's only port is taken before it starts.
    auto busy = std::make_unique<QTcpServer>();
    ASSERT_TRUE(busy->listen(QHostAddress::LocalHost));
    const quint16 port = busy->serverPort();
    test::PagesDeck deck(QStringLiteral("mesa.local"), false, port);
    PackageManagerUpdater updater;
    UpdatesModel updates(updater, QStringLiteral("brimtile.app"));
    TrayMenu tray({deck.core->server(), deck.core->keepAwake(), deck.core->identity()}, deck.clipboard, updates);
    DBusTrayMenu menu;
    menu.setBuild([&] { return statusMenuEntries(tray.items()); });
    menu.refresh();
    QObject::connect(&deck.core->server(), &Server::statusChanged, &menu, &DBusTrayMenu::refresh);
    QObject::connect(&tray, &TrayMenu::keepAwakeChanged, &menu, &DBusTrayMenu::refresh);

    QDBusConnection app = bus.connect();
    ASSERT_TRUE(app.registerObject(path, &menu, QDBusConnection::ExportAdaptors));
    QDBusConnection panelBus = bus.connect();
    test::AppIndicatorPanel gnome(panelBus, app.baseService(), path);
    test::ImporterPanel plasma(bus.connect(), app.baseService(), path);

    const auto status = [&] { return test::wholeMenu(panelBus, app.baseService(), path).value(0).toStdString(); };
    const auto sameMenu = [&](const char *state) {
        SCOPED_TRACE(state);
        for (test::MenuReader *panel : {static_cast<test::MenuReader *>(&gnome), static_cast<test::MenuReader *>(&plasma)}) {
            SCOPED_TRACE(panel == &gnome ? "GNOME's panel" : "Plasma's panel");
            ASSERT_TRUE(panel->settle());
            const QStringList whole = test::wholeMenu(panelBus, app.baseService(), path);
            EXPECT_EQ(panel->view().join(QLatin1Char('\n')).toStdString(), whole.join(QLatin1Char('\n')).toStdString());
            // Opened, the menu reads the same.
            panel->open();
            ASSERT_TRUE(panel->settle());
            EXPECT_EQ(panel->view().join(QLatin1Char('\n')).toStdString(), whole.join(QLatin1Char('\n')).toStdString());
        }
    };
    const auto keepAwake = [&](bool on) {
        deck.core->keepAwake().setActive(on);
        ASSERT_TRUE(test::waitUntil([&] { return deck.core->keepAwake().isActive() == on; }));
    };

    sameMenu("starting");
    EXPECT_NE(status().find("Iniciando"), std::string::npos) << status();

    deck.core->start();
    ASSERT_TRUE(test::waitUntil([&] { return deck.core->server().status().kind == ServerStatus::Kind::Failed; }));
    sameMenu("ports busy");
    EXPECT_NE(status().find("ocupadas"), std::string::npos) << status();

    // "Tentar de novo" once the port is free.
    busy.reset();
    deck.core->server().start();
    ASSERT_TRUE(test::waitUntil([&] { return deck.core->server().status().isRunning(); }));
    sameMenu("running");
    EXPECT_NE(status().find("Deck em mesa.local"), std::string::npos) << status();

    keepAwake(true);
    sameMenu("keep-awake on");

    // The listener dies: the deck is off the air again.
    QTcpServer *listener = deck.core->server().findChild<QTcpServer *>();
    ASSERT_TRUE(listener);
    listener->close();
    Q_EMIT listener->acceptError(QAbstractSocket::NetworkError);
    ASSERT_TRUE(test::waitUntil([&] { return !deck.core->server().status().isRunning(); }));
    sameMenu("stopped again");
    EXPECT_EQ(status().find("Deck em"), std::string::npos) << status();

    keepAwake(false);
    sameMenu("keep-awake off");

    deck.core->server().start();
    ASSERT_TRUE(test::waitUntil([&] { return deck.core->server().status().isRunning(); }));
    sameMenu("running again");
}
