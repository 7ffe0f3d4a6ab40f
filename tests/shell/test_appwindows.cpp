// The app's windows over a real deck server on a loopback port, offscreen:
// a device asking to pair over HTTP opens the approval window, whose buttons
// and Escape decide the request; the tray menu is built anew at each opening;
// the devices page in the main window shows a QR code that pairs a device
// once, decides requests and removes devices.

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "http/netsupport.h"
#include "pages/kit/appearance.h"
#include "pages/pagesdeck.h"
#include "pages/pagestesting.h"
#include "pages/window/approvalwindow.h"
#include "pages/window/mainwindow.h"
#include "platform/fake/fakedesktopsession.h"
#include "platform/fake/fakestatusitem.h"
#include "platform/fake/fakesystemtray.h"
#include "platform/fake/fakeuserdefaults.h"
#include "shell/appwindows.h"
#include "shell/trayplacement.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::findItem;
using brimtile::test::PagesDeck;

namespace {

struct Desktop {
    PagesDeck deck;
    FakeUserDefaults defaults;
    FakeDesktopSession session;
    // The reference on the next line is bound while this pointer still owns the object. Building
    // windows moves the pointer away and leaves it empty, so tests must reach the fake through
    // tray; the X11 tray below works the same way. Putting windows ahead of either pair would move
    // from a pointer not yet built.
    std::unique_ptr<FakeStatusItem> madeTray = std::make_unique<FakeStatusItem>();
    FakeStatusItem &tray = *madeTray;
    std::unique_ptr<FakeSystemTray> madeX11Tray = std::make_unique<FakeSystemTray>();
    FakeSystemTray &x11Tray = *madeX11Tray;
    // The language is fixed here rather than taken from the machine, because the tests compare
    // Portuguese titles and labels word for word.
    AppWindows windows{*deck.core, defaults, deck.clock, session, std::move(madeTray), std::move(madeX11Tray),
                       QStringLiteral("pt-BR")};

    // Finds an item of the approval window. The window is made when a request comes in and dropped
    // some time after it closes, so the result is null outside that span; tests wait for the
    // presented signal before they call this.
    QQuickItem *item(const QString &name)
    {
        QQuickView *view = windows.approvalWindow().window();
        return view ? findItem(view->rootObject(), name) : nullptr;
    }

    // Null before the first show and again after a release. Ask again after the clock has passed
    // the release delay, as a pointer kept from before then no longer names a live window.
    QQuickWindow *mainWindow() { return windows.mainWindow().window(); }
    // An item of the main window, within the item named within when given.
    QQuickItem *pageItem(const QString &name, const QString &within = {})
    {
        // Rows of a list reuse the same item names, so a search by name alone could land in the
        // wrong row. Giving the row as within narrows it: "rowTitle" within "request_7" is that
        // row's title. A row that is not there does not widen the search back to the whole window.
        QQuickWindow *window = mainWindow();
        QQuickItem *root = window ? window->contentItem() : nullptr;
        if (root && !within.isEmpty())
            root = findItem(root, within);
        return findItem(root, name);
    }
    // Shows the main window on the devices page, its QR code drawn.
    void showDevicesPage()
    {
        // The ASSERT macros need a function returning void. A failure here leaves this helper and
        // marks the test as failed, but the calling test runs on.
        windows.showMainWindow(WindowSection::devices);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow()));
        // The image is looked up again at each poll, as the page may not have been loaded when the
        // waiting starts, and a null item simply means another round.
        ASSERT_TRUE(test::waitUntil([&] {
            const QQuickItem *image = pageItem(QStringLiteral("qrImage"));
            return image && image->property("status").toInt() == 1; // Image.Ready
        }));
        test::spin(std::chrono::milliseconds(400)); // past the page's entrance
    }
    // The code in the QR on screen, read back from the window's pixels.
    QString scannedCode()
    {
        const std::optional<QString> link = test::scanQr(QStringLiteral(BRIMTILE_ZBARIMG), mainWindow()->grabWindow());
        const QString prefix = QStringLiteral("http://mesa.local:%1/#pair=").arg(deck.port());
        EXPECT_TRUE(link && link->startsWith(prefix)) << qPrintable(link.value_or(QStringLiteral("<no code>")));
        return link ? link->mid(prefix.size()) : QString();
    }
};

// Asks for the state of a request over HTTP, the way the waiting device learns of it, rather than
// reading it from the core. A field missing from the answer comes back as an empty string, so a
// comparison fails with a readable message instead of an exception.
QString pairStatus(PagesDeck &deck, const std::string &requestId, std::string *token = nullptr)
{
    const auto answer = deck.request("GET", "/api/v1/pair/" + QByteArray::fromStdString(requestId));
    if (token)
        *token = answer.json.value("token", "");
    return QString::fromStdString(answer.json.value("status", ""));
}

} // namespace

TEST(AppWindows, ApprovalWindowDecidesRequestsMadeOverHttp)
{
    Desktop d;
    // The approval object exists from the start while its window does not, so the spy can be
    // attached before the first request. Attached later, it could miss the signal the loop below
    // waits for.
    ApprovalWindow &approval = d.windows.approvalWindow();
    QSignalSpy presented(&approval, &ApprovalWindow::presented);
    // Runs the event loop for a moment, so that a window made by a queued event would be seen by
    // the check that follows.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(approval.isMade()) << "no window before any request";

    enum class How { AllowButton, RefuseButton, Escape };
    // One row for each way of deciding. Closing with Escape must count as a refusal, not leave the
    // request waiting, and the last name holds markup to show that a device cannot format the
    // question.
    const struct {
        How how;
        const char *device;
        const char *status;
    } cases[] = {
        {How::AllowButton, "iPad da sala", "approved"},
        {How::RefuseButton, "Telefone", "denied"},
        {How::Escape, "Tablet <b>", "denied"},
    };
    // Counts the windows presented so far and also keeps the device ids apart: id-0, id-1, id-2.
    // The spy adds up over the whole test, so the first round waits for a count above 0, the
    // second for one above 1.
    int shown = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        const auto asked = d.deck.pair(QStringLiteral("id-") + QString::number(shown), QString::fromUtf8(c.device));
        // 202 means the request was taken but awaits a decision; a device that brings a valid code
        // gets 200 at once, as the QR test shows.
        ASSERT_EQ(asked.status, 202);
        const std::string requestId = asked.json["requestId"].get<std::string>();
        ASSERT_TRUE(test::waitUntil([&] { return presented.count() > shown; }));
        ++shown;
        QQuickView *view = approval.window();
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->title().toStdString(), "Pedido de conexão");
        EXPECT_EQ(view->width(), ApprovalWindow::kWidth);
        EXPECT_TRUE(view->flags().testFlag(Qt::WindowStaysOnTopHint));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        EXPECT_EQ(view->minimumSize(), view->maximumSize()) << "not resizable";

        QQuickItem *question = d.item(QStringLiteral("approvalQuestion"));
        QQuickItem *detail = d.item(QStringLiteral("approvalDetail"));
        QQuickItem *allow = d.item(QStringLiteral("allowButton"));
        QQuickItem *refuse = d.item(QStringLiteral("refuseButton"));
        ASSERT_TRUE(question && detail && allow && refuse);
        EXPECT_EQ(question->property("text").toString(),
                  QStringLiteral("Permitir que “%1” use o Brimtile?").arg(QString::fromUtf8(c.device)));
        // With Qt's automatic text format, a name such as "Tablet <b>" could be read as rich text.
        // Plain text shows it exactly as the device sent it.
        EXPECT_EQ(question->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_EQ(detail->property("text").toString().toStdString(),
                  "Ele vai poder ver e usar as ações deste Mac. O pedido veio deste Mac.");
        EXPECT_EQ(allow->property("text").toString().toStdString(), "Permitir");
        EXPECT_EQ(refuse->property("text").toString().toStdString(), "Recusar");
        // Positions are compared in scene coordinates, because an item's own x counts from its
        // parent and the two buttons need not share one. Refuse must be to the left of Allow.
        EXPECT_LT(refuse->mapToScene({}).x(), allow->mapToScene({}).x());

        // Neither button is the default one: Return decides nothing.
        ASSERT_TRUE(test::waitUntil([&] { return view->isActive(); }));
        QTest::keyClick(view, Qt::Key_Return);
        // Gives a decision wrongly set off by Return the time to take effect; without the pause
        // the request could still read as pending and hide the mistake.
        test::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(pairStatus(d.deck, requestId).toStdString(), "pending");

        switch (c.how) {
        case How::AllowButton:
            test::clickItem(view, allow);
            break;
        case How::RefuseButton:
            test::clickItem(view, refuse);
            break;
        case How::Escape:
            QTest::keyClick(view, Qt::Key_Escape);
            break;
        }
        std::string token;
        // The status is asked for once, with no polling, so the decision has to be in force by the
        // time the server answers this request.
        EXPECT_EQ(pairStatus(d.deck, requestId, &token).toStdString(), c.status);
        if (c.how == How::AllowButton) {
            ASSERT_EQ(token.size(), 43u);
            // A token in the answer is not enough by itself: it must also open the actions to the
            // device that received it.
            EXPECT_EQ(d.deck.request("GET", "/api/v1/actions?token=" + QByteArray::fromStdString(token)).status, 200);
        }
        EXPECT_TRUE(test::waitUntil([&] { return !view->isVisible(); })) << "closed once nothing waits";
    }
    // Three devices asked and one was allowed, so the two refused ones must have left no entry
    // behind.
    EXPECT_EQ(d.deck.core->pairing().devices().size(), 1);
}

TEST(AppWindows, TrayMenuIsRebuiltFromTheTrayModelAtEachOpening)
{
    Desktop d;
    QMenu &menu = d.windows.trayMenu();
    const auto titles = [&] {
        QStringList lines;
        for (const QAction *action : menu.actions())
            lines << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return lines;
    };
    // Searches the menu's present actions at each call. Opening the menu rebuilds them, so an
    // action found earlier must be looked up again after the next opening rather than kept.
    const auto find = [&](const QString &title) -> QAction * {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    };
    // Emitting the signal by hand stands for opening the menu: it sets off the rebuild without
    // putting a popup on the screen.
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Deck em mesa.local:%1").arg(d.deck.port()),
                                     QStringLiteral("Copiar o link do deck"), QStringLiteral("Manter acordado"),
                                     QStringLiteral("---"), QStringLiteral("Ajustes…"), QStringLiteral("Sair do Brimtile")}))
        << "no updates command where the package manager installs new versions";
    EXPECT_EQ(find(QStringLiteral("Sair do Brimtile"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(d.tray.toolTip.toStdString(), "Brimtile");

    find(QStringLiteral("Copiar o link do deck"))->trigger();
    EXPECT_EQ(d.deck.clipboard.text, QStringLiteral("http://mesa.local:%1/").arg(d.deck.port()));

    QAction *keepAwake = find(QStringLiteral("Manter acordado"));
    ASSERT_TRUE(keepAwake->isCheckable());
    EXPECT_FALSE(keepAwake->isChecked());
    // Triggering a checkable action flips its own check mark, so that mark says nothing about the
    // app. The test waits for the core to become active, then reads the tooltip.
    keepAwake->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return d.deck.core->keepAwake().isActive(); }));
    EXPECT_EQ(d.tray.toolTip.toStdString(), "Brimtile, mantendo o Mac acordado");

    // The next opening shows the new state.
    Q_EMIT menu.aboutToShow();
    // The action is looked up anew, so its mark comes from the state the rebuild read and not from
    // the click on the earlier action.
    EXPECT_TRUE(find(QStringLiteral("Manter acordado"))->isChecked());
}

TEST(AppWindows, SettingsCommandShowsTheMainWindowOnItsLastPage)
{
    Desktop d;
    QMenu &menu = d.windows.trayMenu();
    d.windows.showMainWindow(WindowSection::buttons);
    QQuickWindow *window = d.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Closing hides the window and starts its release delay. The deck's clock is not advanced in
    // this test, so the window is kept and the pointer stays valid for the checks below.
    window->close();
    ASSERT_FALSE(window->isVisible());

    Q_EMIT menu.aboutToShow();
    QAction *settings = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Ajustes…"))
            settings = action;
    }
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    settings->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(d.windows.section(), WindowSection::buttons) << "no section: the last page stays";
    // One show came from the explicit call at the top and one from the menu command; closing the
    // window in between does not reset the count.
    EXPECT_EQ(d.windows.timesShown(), 2);

    // Ctrl+, in the window brings it forward the same way.
    QSignalSpy shown(&d.windows, &AppWindows::mainWindowShown);
    // The spy was attached after the menu command, so the one signal it counts can come only from
    // this shortcut.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(d.windows.section(), WindowSection::buttons);
}

TEST(AppWindows, DevicesPageQrOnScreenPairsOneDeviceOnce)
{
    if (QStringLiteral(BRIMTILE_ZBARIMG).isEmpty())
        BRIMTILE_SKIP() << "zbarimg is not installed (scripts/deps.sh installs zbar-tools)";
    Desktop d;
    Pairing &pairing = d.deck.core->pairing();
    d.showDevicesPage();
    EXPECT_EQ(d.pageItem(QStringLiteral("deckAddress"))->property("text").toString(),
              QStringLiteral("http://mesa.local:%1/").arg(d.deck.port()));

    // A new visit makes a new code at once.
    const QString firstCode = d.scannedCode();
    // Leaves the devices page while the window stays open, so the next call is a new visit to the
    // page and not merely a second look at the same one.
    d.windows.showMainWindow(WindowSection::general);
    d.showDevicesPage();
    const QString code = d.scannedCode();
    ASSERT_TRUE(pairing.secret().has_value());
    // Compares what a phone's camera would read with what the core accepts. A QR image left over
    // from the former visit would still scan well but would differ here.
    EXPECT_EQ(code, pairing.secret()->value) << "the code on screen is the one in force";
    EXPECT_NE(code, firstCode);

    // The code stands in for the user's approval: the device is paired in this one answer, with no
    // request left to decide.
    const auto paired = d.deck.pair(QStringLiteral("web-1"), QStringLiteral("Chromium"), QStringLiteral("web"), code);
    EXPECT_EQ(paired.status, 200);
    EXPECT_EQ(paired.json.value("status", ""), "approved");
    // A different device id is used here, so the refusal is due to the spent code and not to the
    // first device asking twice.
    EXPECT_EQ(d.deck.pair(QStringLiteral("web-2"), QStringLiteral("Outro"), QStringLiteral("web"), code).status, 401)
        << "the code pairs one device only";
    EXPECT_EQ(pairing.devices().size(), 1);

    // The page lists the new device and shows a new code, which works.
    ASSERT_TRUE(test::waitUntil([&] { return d.pageItem(QStringLiteral("device_web-1")) != nullptr; }));
    // The device's row can appear before the new QR code is drawn; a grab taken at once might
    // still show the spent one.
    test::spin(std::chrono::milliseconds(100));
    const QString renewed = d.scannedCode();
    EXPECT_NE(renewed, code);
    // The same device that was turned away with the spent code gets in with the renewed one, which
    // shows that the earlier refusal did not shut it out.
    EXPECT_EQ(d.deck.pair(QStringLiteral("web-2"), QStringLiteral("Outro"), QStringLiteral("web"), renewed).status, 200);
}

TEST(AppWindows, DevicesPageDecidesRequestsWithItsButtons)
{
    Desktop d;
    d.showDevicesPage();
    // The group exists even with nothing to decide and is merely hidden, so tests check its
    // visibility and not whether it can be found.
    EXPECT_FALSE(d.pageItem(QStringLiteral("requestsGroup"))->isVisible());
    const auto first = d.deck.pair(QStringLiteral("tab"), QStringLiteral("iPad <b>da sala</b>"));
    const auto second = d.deck.pair(QStringLiteral("web"), QStringLiteral("Navegador"), QStringLiteral("web"));
    ASSERT_EQ(first.status, 202);
    ASSERT_EQ(second.status, 202);
    // Row names carry the id the server gave to the request, not the id of the device, so they can
    // be built only once the answers are in.
    const QString firstRow = QStringLiteral("request_") + QString::fromStdString(first.json["requestId"].get<std::string>());
    const QString secondRow = QStringLiteral("request_") + QString::fromStdString(second.json["requestId"].get<std::string>());
    ASSERT_TRUE(test::waitUntil([&] { return d.pageItem(secondRow) != nullptr; }));
    test::spin(std::chrono::milliseconds(50)); // laid out
    EXPECT_TRUE(d.pageItem(QStringLiteral("requestsGroup"))->isVisible());
    EXPECT_LT(d.pageItem(firstRow)->mapToScene({}).y(), d.pageItem(secondRow)->mapToScene({}).y()) << "arrival order";
    const QQuickItem *title = d.pageItem(QStringLiteral("rowTitle"), firstRow);
    EXPECT_EQ(title->property("text").toString().toStdString(), "iPad <b>da sala</b>");
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(d.pageItem(QStringLiteral("rowSub"), firstRow)->property("text").toString().toStdString(),
              "O pedido veio deste Mac.");

    // Permitir from the keyboard, Recusar with the mouse. The approval
    // window came forward with the requests; the user goes back to the page.
    QQuickWindow *window = d.mainWindow();
    window->requestActivate();
    ASSERT_TRUE(test::waitUntil([&] { return window->isActive(); }));
    QQuickItem *approve = d.pageItem(QStringLiteral("approveButton"), firstRow);
    ASSERT_NE(approve, nullptr);
    // Gives the button the focus a user would reach with Tab. The key press below is sent to the
    // window, which passes it to the item holding the focus, so without this Space would not reach
    // the button.
    approve->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(approve->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Space);
    std::string token;
    EXPECT_EQ(pairStatus(d.deck, first.json["requestId"].get<std::string>(), &token).toStdString(), "approved");
    EXPECT_EQ(d.deck.request("GET", "/api/v1/actions?token=" + QByteArray::fromStdString(token)).status, 200);
    // A decided request leaves the list. The next click waits for that, so the second row is
    // clicked in the list as it stands without the first.
    ASSERT_TRUE(test::waitUntil([&] { return d.pageItem(firstRow) == nullptr; }));

    test::clickItem(window, d.pageItem(QStringLiteral("denyButton"), secondRow));
    EXPECT_EQ(pairStatus(d.deck, second.json["requestId"].get<std::string>()).toStdString(), "denied");
    EXPECT_TRUE(test::waitUntil([&] { return !d.pageItem(QStringLiteral("requestsGroup"))->isVisible(); }));
    EXPECT_EQ(d.deck.core->pairing().devices().size(), 1);
}

TEST(AppWindows, RemovingADeviceFromTheDevicesPageRevokesItsEventStream)
{
    Desktop d;
    Pairing &pairing = d.deck.core->pairing();
    // The devices are added straight through the core, which returns the token at once, so no
    // request or approval window gets in the way. They are there before the page opens and so
    // belong to its first listing.
    const QString token = pairing.addDevice(QStringLiteral("tablet"), QStringLiteral("iPad da Ana"), QStringLiteral("ios"));
    pairing.addDevice(QStringLiteral("phone"), QStringLiteral("iPhone do Rui"), QStringLiteral("ios"));
    d.showDevicesPage();
    EXPECT_FALSE(d.pageItem(QStringLiteral("noDevices"))->isVisible());

    // A raw connection is needed because an event stream stays open after its headers. The blank
    // line that ends the headers shows that the server has answered, so the removal below meets a
    // stream already running.
    test::RawClient stream(d.deck.port());
    stream.send("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n");
    ASSERT_TRUE(stream.waitFor("\r\n\r\n"));

    test::clickItem(d.mainWindow(), d.pageItem(QStringLiteral("removeButton"), QStringLiteral("device_tablet")));
    // The stream must first tell the device that it was revoked and then be closed, so that a
    // client can tell a removal from a lost connection.
    EXPECT_TRUE(stream.waitFor("event: revoked"));
    EXPECT_TRUE(stream.waitClosed());
    EXPECT_EQ(d.deck.request("GET", "/api/v1/actions?token=" + token.toUtf8()).status, 401);
    ASSERT_TRUE(test::waitUntil([&] { return d.pageItem(QStringLiteral("device_tablet")) == nullptr; }));
    // The other device's row must still be there: the button acts on the row it sits in and not on
    // the whole list.
    EXPECT_NE(d.pageItem(QStringLiteral("device_phone")), nullptr);
}

TEST(AppWindows, DevicesPageMakesCodesOnlyWhileItsWindowIsOnScreen)
{
    Desktop d;
    Pairing &pairing = d.deck.core->pairing();
    pairing.addDevice(QStringLiteral("tablet"), QStringLiteral("iPad da Ana"), QStringLiteral("ios"));
    d.showDevicesPage();
    ASSERT_TRUE(pairing.secret().has_value());
    const QString shown = pairing.secret()->value;

    // Closed: a change of the device count makes no new code.
    d.mainWindow()->close();
    ASSERT_TRUE(test::waitUntil([&] { return !d.mainWindow()->isVisible(); }));
    test::spin(std::chrono::milliseconds(50));
    // On a page that is showing, a change in the number of devices renews the code, as it does
    // after a pairing. The short waits around this line let the closing settle first, then give an
    // unwanted renewal time to show itself.
    pairing.remove(QStringLiteral("tablet"));
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(pairing.secret()->value, shown);

    // Open again: a fresh code at once, the one drawn on screen.
    d.windows.showMainWindow();
    // No section is given, so the window returns to the devices page it was closed on. Showing
    // that page again is enough to renew the code.
    ASSERT_TRUE(test::waitUntil([&] { return pairing.secret()->value != shown; }));
    if (!QStringLiteral(BRIMTILE_ZBARIMG).isEmpty()) {
        // The reading of the screen is the one part that needs the scanner, so the checks above
        // still run without it. This call waits until the image is ready before the pixels are
        // read.
        d.showDevicesPage();
        EXPECT_EQ(d.scannedCode(), pairing.secret()->value);
    }
}

// A closed window costs nothing after a minute: the main window and the
// approval window are dropped with their engines, the heap gives back what
// they freed, and the next show makes them again with what the user left:
// the page and the hidden sidebar.
TEST(AppWindows, ClosedWindowsAreDroppedAfterAMinuteAndMadeAgainWhenNeeded)
{
    Desktop d;
    // This object outlives the window it makes. Whether a window exists is asked through isMade,
    // so the reference stays good across the release below.
    MainWindow &main = d.windows.mainWindow();
    d.windows.showMainWindow(WindowSection::buttons);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.mainWindow()));
    // Hides the sidebar so that the window made later has a choice of the user's to bring back,
    // besides the page.
    test::clickItem(d.mainWindow(), d.pageItem(QStringLiteral("sidebarToggle")));
    ASSERT_FALSE(d.pageItem(QStringLiteral("sidebar"))->isVisible());

    // Closed, then shown again within the minute: the same window stays.
    QSignalSpy released(&main, &MainWindow::released);
    QQuickWindow *first = d.mainWindow();
    first->close();
    d.deck.clock.advance(std::chrono::seconds(30));
    d.windows.showMainWindow();
    // 30 and 40 seconds make 70, more than a minute since the close. Had showing the window not
    // called off its release, it would be dropped here while in use.
    d.deck.clock.advance(std::chrono::seconds(40));
    EXPECT_EQ(d.mainWindow(), first);
    EXPECT_EQ(released.count(), 0);
    EXPECT_EQ(d.deck.desktop.heap->trims, 0);

    // Closed for a minute: dropped with its engine.
    d.mainWindow()->close();
    // Stops one millisecond short of the delay, then takes that last step, which pins the release
    // to the exact moment: still made at the delay less 1 ms, gone at the delay.
    d.deck.clock.advance(MainWindow::kReleaseDelay - std::chrono::milliseconds(1));
    EXPECT_TRUE(main.isMade());
    d.deck.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(main.isMade());
    EXPECT_EQ(main.engine(), nullptr);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(d.deck.desktop.heap->trims, 1) << "the heap gives back what the window freed";

    d.windows.showMainWindow();
    ASSERT_TRUE(main.isMade());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.mainWindow()));
    EXPECT_EQ(d.windows.section(), WindowSection::buttons);
    // The window exists as soon as the show returns, but the items of its page may come later, so
    // the title is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return d.pageItem(QStringLiteral("heroTitle")) != nullptr; }));
    EXPECT_EQ(d.pageItem(QStringLiteral("heroTitle"))->property("text").toString(), QStringLiteral("Botões"));
    EXPECT_FALSE(d.pageItem(QStringLiteral("sidebar"))->isVisible());

    // The approval window, closed when the request was decided.
    ApprovalWindow &approval = d.windows.approvalWindow();
    QSignalSpy presented(&approval, &ApprovalWindow::presented);
    const auto asked = d.deck.pair(QStringLiteral("tablet"), QStringLiteral("Tablet"));
    ASSERT_EQ(asked.status, 202);
    ASSERT_TRUE(test::waitUntil([&] { return presented.count() == 1; }));
    // The request is denied through the core and not with a button, so the window has to follow
    // the pairing state itself in order to close.
    d.deck.core->pairing().deny(QString::fromStdString(asked.json["requestId"].get<std::string>()));
    ASSERT_TRUE(test::waitUntil([&] { return !approval.window()->isVisible(); }));
    d.deck.clock.advance(ApprovalWindow::kReleaseDelay);
    EXPECT_FALSE(approval.isMade());
    EXPECT_EQ(approval.engine(), nullptr);
    // The count covers both windows: one trim for the main window earlier and one now. The main
    // window is open at this point, so the clock's advance does not release it again.
    EXPECT_EQ(d.deck.desktop.heap->trims, 2);
    ASSERT_EQ(d.deck.pair(QStringLiteral("phone"), QStringLiteral("Telefone")).status, 202);
    ASSERT_TRUE(test::waitUntil([&] { return presented.count() == 2; }));
    ASSERT_TRUE(approval.isMade());
    EXPECT_TRUE(approval.window()->isVisible());
    EXPECT_NE(d.item(QStringLiteral("approvalQuestion")), nullptr);
}

// Both windows' engines are set up one way: the app's language, and the
// desktop's colour scheme, which both follow at once when it changes, as
// does the tone of the tray icon's pixels.
TEST(AppWindows, BothWindowsAndTheTrayFollowTheDesktopSchemeInTheAppsLanguage)
{
    Desktop d;
    // A desktop whose panel takes the scheme's colours.
    d.session.desktops = QStringList{QStringLiteral("KDE")};
    d.windows.showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.mainWindow()));
    ApprovalWindow &approval = d.windows.approvalWindow();
    QSignalSpy presented(&approval, &ApprovalWindow::presented);
    ASSERT_EQ(d.deck.pair(QStringLiteral("tablet"), QStringLiteral("Tablet")).status, 202);
    ASSERT_TRUE(test::waitUntil([&] { return presented.count() == 1; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(approval.window()));

    EXPECT_EQ(approval.engine()->uiLanguage(), QStringLiteral("pt-BR"));
    EXPECT_EQ(d.windows.mainWindow().engine()->uiLanguage(), QStringLiteral("pt-BR"));
    const QPoint corner(4, 4);
    // A key of the tray glyph's top row, at 32 pixels.
    const QPoint key(6, 8);
    // Dark comes twice, so the last round proves that the change works in both directions,
    // whichever scheme was in force at the start.
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        d.deck.desktop.colorScheme->set(dark ? ColorScheme::Preference::Dark : ColorScheme::Preference::Light);
        const QImage approvalShot = approval.window()->grabWindow();
        const QImage mainShot = d.mainWindow()->grabWindow();
        // Each side of the comparison is a yes or no: in the dark scheme the pixel must be exactly
        // this colour, in the light one it must merely be another. The grab follows the change
        // with no wait, so a window that repaints late fails.
        EXPECT_EQ(approvalShot.pixelColor(corner) == QColor(20, 20, 21), dark) << approvalShot.pixelColor(corner).name().toStdString();
        const QPoint page(mainShot.width() - 20, mainShot.height() - 10);
        EXPECT_EQ(mainShot.pixelColor(page) == QColor(20, 20, 21), dark);
        // What panels that take pixmaps get.
        const QList<QImage> &sent = d.tray.pixmaps;
        // The tray is sent the icon in several sizes. The key's coordinates hold for the 32 pixel
        // one, so that image is picked by its width and not by its place in the list.
        const auto at32 = std::find_if(sent.begin(), sent.end(), [](const QImage &image) { return image.width() == 32; });
        ASSERT_NE(at32, sent.end());
        EXPECT_EQ(at32->pixelColor(key), dark ? QColor(Qt::white) : QColor(Qt::black));
    }
}

// A minimised window brought forward leaves the minimised state, and a
// maximised one stays maximised: the main window on a tray click, the
// approval window on the next pairing request.
TEST(AppWindows, WindowsBroughtForwardLeaveTheMinimisedStateOnly)
{
    Desktop d;
    d.windows.showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.mainWindow()));
    d.mainWindow()->setWindowStates(Qt::WindowMinimized | Qt::WindowMaximized);
    // A minimised window still counts as made and shown, yet the toggle must bring it forward and
    // not close it. Clearing every state would lose the maximised size, so only the minimised one
    // goes.
    d.windows.toggleMainWindow();
    EXPECT_TRUE(d.mainWindow()->isVisible());
    EXPECT_EQ(d.mainWindow()->windowStates(), Qt::WindowMaximized);
    d.mainWindow()->close();
    d.windows.toggleMainWindow();
    EXPECT_TRUE(d.mainWindow()->isVisible());
    EXPECT_EQ(d.mainWindow()->windowStates(), Qt::WindowMaximized);

    ApprovalWindow &approval = d.windows.approvalWindow();
    QSignalSpy presented(&approval, &ApprovalWindow::presented);
    ASSERT_EQ(d.deck.pair(QStringLiteral("tablet"), QStringLiteral("Tablet")).status, 202);
    ASSERT_TRUE(test::waitUntil([&] { return presented.count() == 1; }));
    // The first request is still undecided, so the window is open but out of sight. The second
    // request must present it again instead of just adding to what it holds.
    approval.window()->setWindowStates(Qt::WindowMinimized);
    ASSERT_EQ(d.deck.pair(QStringLiteral("phone"), QStringLiteral("Telefone")).status, 202);
    ASSERT_TRUE(test::waitUntil([&] { return presented.count() == 2; }));
    EXPECT_FALSE(approval.window()->windowStates() & Qt::WindowMinimized);
}

// The token the panel gives before a click waits in the desktop session for
// the window that click brings forward; a click that closes the window in
// front instead drops it, so that no later window spends it.
TEST(AppWindows, ThePanelsTokenGoesToTheWindowItsClickBringsForwardOrIsDropped)
{
    Desktop d;
    StatusItem &item = d.windows.statusItem();
    Q_EMIT item.activationTokenProvided("panel-token-1");
    // The token is merely held at this point; it counts as spent once a window asks for the focus
    // with it.
    EXPECT_EQ(d.session.token, "panel-token-1");
    Q_EMIT item.activated(QPoint());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.mainWindow()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.mainWindow()));
    // The second click closes the window only if it is in front. Without waiting for the window
    // and the application to become active, that click could bring the window forward again and
    // spend the token.
    ASSERT_TRUE(test::waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    EXPECT_EQ(d.session.spent, QByteArrayList{"panel-token-1"}) << "the window asked for the focus with it";
    EXPECT_EQ(d.session.token, QByteArray());

    Q_EMIT item.activationTokenProvided("panel-token-2");
    EXPECT_EQ(d.session.token, "panel-token-2");
    Q_EMIT item.activated(QPoint());
    EXPECT_TRUE(test::waitUntil([&] { return !d.mainWindow()->isVisible(); })) << "the window in front is closed";
    EXPECT_EQ(d.session.token, QByteArray());
    // The list still holds just the first token, which tells a dropped token from a spent one:
    // both leave the session's token empty.
    EXPECT_EQ(d.session.spent, QByteArrayList{"panel-token-1"}) << "no window asked with the second";
}

// A middle click on the tray item brings no window forward: the token the
// panel gave with it is dropped, and no window shows.
TEST(AppWindows, AMiddleClickDropsThePanelsToken)
{
    Desktop d;
    Q_EMIT d.tray.activationTokenProvided("panel-token");
    ASSERT_EQ(d.session.token, "panel-token");
    Q_EMIT d.tray.secondaryActivated(QPoint(3, 4));
    EXPECT_EQ(d.session.token, QByteArray());
    // Null here is stronger than hidden: the click must not even have made the window.
    EXPECT_EQ(d.mainWindow(), nullptr);
    EXPECT_EQ(d.windows.timesShown(), 0);
}

// The status item's menu is the tray menu's entries, and a click on one runs
// its command in the app.
TEST(AppWindows, TheStatusItemsMenuListsAndRunsTheTrayMenusCommands)
{
    Desktop d;
    // The tray holds a function that builds the entries when called, so it must be set before a
    // panel can ask. The list it returns is a copy of that moment and does not change with the
    // app.
    ASSERT_TRUE(d.tray.menu);
    const QList<StatusMenuEntry> entries = d.tray.menu();
    QStringList titles;
    for (const StatusMenuEntry &entry : entries)
        titles << (entry.separator ? QStringLiteral("--") : entry.title);
    EXPECT_EQ(titles.join(QLatin1Char('|')).toStdString(),
              QStringLiteral("Deck em mesa.local:%1|Copiar o link do deck|Manter acordado|--|Ajustes…|Sair do Brimtile")
                  .arg(d.deck.port())
                  .toStdString());
    const auto keepAwake = std::find_if(entries.begin(), entries.end(),
                                        [](const StatusMenuEntry &entry) { return entry.title == QStringLiteral("Manter acordado"); });
    ASSERT_NE(keepAwake, entries.end());
    EXPECT_EQ(keepAwake->command, int(TrayMenuItem::Action::ToggleKeepAwake));
    EXPECT_EQ(entries.front().command, 0) << "the status line runs nothing";
    EXPECT_FALSE(d.deck.core->keepAwake().isActive());
    // The tray may already have been refreshed while the app was starting, so the test looks for a
    // rise above this count and not for a fixed number.
    const int before = d.tray.refreshes;
    Q_EMIT d.tray.menuCommandTriggered(keepAwake->command);
    EXPECT_TRUE(test::waitUntil([&] { return d.deck.core->keepAwake().isActive(); }));
    EXPECT_TRUE(test::waitUntil([&] { return d.tray.refreshes > before; })) << "panels are told of the check mark";
    // The list is asked for again, as the earlier copy keeps the old mark. Index 2 is the keep
    // awake entry, after the status line at 0 and the copy command at 1.
    EXPECT_TRUE(d.tray.menu().at(2).checked);
    EXPECT_EQ(d.tray.iconName, QStringLiteral("brimtile-tray-awake-symbolic"));
}

// Qt's own icon is made while the placement puts the icon in the X11 system
// tray and goes when a panel shows the status item or the tray goes; it is
// drawn in the colour the tray asks for, or else in the tone of the
// desktop's scheme (on a desktop whose panel follows it).
TEST(AppWindows, QtsIconIsInTheX11TrayOnlyWhileThePlacementPutsItThereInTheTraysColour)
{
    Desktop d;
    d.session.desktops = QStringList{QStringLiteral("XFCE")};
    // A key of the tray glyph's top row, at 32 pixels.
    const QPoint key(6, 8);
    // Reads one pixel of the glyph as drawn. The pixel ratio of 1.0 keeps the image 32 pixels wide
    // on a scaled screen too, so the key's coordinates hold; with no icon the colour is an invalid
    // one.
    const auto glyph = [&]() -> QColor {
        const QSystemTrayIcon *icon = d.windows.trayIcon();
        return icon ? icon->icon().pixmap(QSize(32, 32), 1.0).toImage().pixelColor(key) : QColor();
    };
    EXPECT_EQ(d.windows.trayIcon(), nullptr) << "made before the desktop answered";

    // A change in the surroundings and what must hold right after it. Steps build on one another:
    // each begins in the state the one before it left, so moving or removing one changes what the
    // later ones test.
    struct Step {
        const char *name;
        std::function<void()> act;
        bool made;
        QColor glyph; // when made
    };
    // The tray's colour is given as alpha, red, green and blue: 0xffdcdcdc is opaque with 0xdc in
    // each channel, hence the expected QColor(0xdc, 0xdc, 0xdc). When the panel's watcher leaves,
    // the icon does not return at once; it waits until the clock has passed the hand-over delay.
    const Step steps[] = {
        {"no panel's watcher, no tray", [&] {
             d.tray.answer(false, false);
             d.x11Tray.answer(false);
         }, false, {}},
        {"a tray that asks for a light grey comes",
         [&] { d.x11Tray.answer(true, 0xffdcdcdcu); }, true, QColor(0xdc, 0xdc, 0xdc)},
        {"the tray says no colour: the light scheme's tone",
         [&] {
             // The scheme is set before the tray withdraws its colour, so the black expected here
             // comes from the light scheme and not from whatever was in force before.
             d.deck.desktop.colorScheme->set(ColorScheme::Preference::Light);
             d.x11Tray.answer(true);
         }, true,
         QColor(Qt::black)},
        {"the desktop turns dark", [&] { d.deck.desktop.colorScheme->set(ColorScheme::Preference::Dark); }, true,
         QColor(Qt::white)},
        {"a panel shows the status item", [&] { d.tray.answer(true, true); }, false, {}},
        {"the panel's watcher leaves", [&] { d.tray.answer(false, false); }, false, {}},
        {"and the X11 tray stays", [&] { d.deck.clock.advance(TrayPlacement::kHandOver); }, true, QColor(Qt::white)},
        {"the tray goes", [&] { d.x11Tray.answer(false); }, false, {}},
        {"it comes back", [&] { d.x11Tray.answer(true, 0xff303030u); }, true, QColor(0x30, 0x30, 0x30)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Checked in both directions, so an icon that lingers after a panel takes over fails just
        // as one that does not appear.
        EXPECT_EQ(d.windows.trayIcon() != nullptr, step.made);
        if (step.made) {
            EXPECT_EQ(glyph(), step.glyph) << glyph().name().toStdString();
            EXPECT_EQ(d.windows.trayIcon()->icon().name(), QStringLiteral("brimtile-tray-symbolic"));
        }
    }
}
