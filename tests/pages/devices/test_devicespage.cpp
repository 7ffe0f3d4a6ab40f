/*
 * Tests the devices page against a deck: the pairing code it shows, the address it copies and
 * opens, the requests it decides and the devices it lists. A test makes a PagesDeck and then a
 * Page over it, so both work on the same server, pairing store, clock and clipboard, and what one
 * side does is read back from the other. Timed behaviour is driven by moving deck.clock, while
 * effects that come through the server are awaited with waitUntil. The deck must outlive the Page,
 * which holds a reference to it.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "devicespage.h"
#include "pages/pagesdeck.h"
#include "qrimage.h"
#include "http/netsupport.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::PagesDeck;
using namespace std::chrono_literals;

namespace {

struct Page {
    PagesDeck &deck;
    DevicesPage page;
    QrImageProvider provider;

    explicit Page(PagesDeck &d)
        : deck(d)
        , page({d.core->server(), d.core->pairing(), d.core->identity()}, d.clock, d.clipboard, d.launcher,
               QStringLiteral("pt-BR"))
    {
    }

    QString address() const { return QStringLiteral("http://mesa.local:%1/").arg(deck.port()); }

    // The link the page's QR image carries, read back from the image.
    QString scannedLink()
    {
        // In the image URL the host names the provider, and the path starts with a slash that
        // mid(1) drops to leave the bare id. The checks are EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        const QUrl source = page.qrSource();
        EXPECT_EQ(source.scheme(), QStringLiteral("image"));
        EXPECT_EQ(source.host(), QStringLiteral("qr"));
        QSize size;
        const QImage image = provider.requestImage(source.path().mid(1), &size, QSize(236, 236));
        EXPECT_FALSE(image.isNull());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("code.png"));
        // A QR reader needs light space around the code, so 14 white pixels are added on each
        // side: 236 becomes 264.
        QImage framed(image.width() + 28, image.height() + 28, QImage::Format_RGB32);
        framed.fill(Qt::white);
        {
            // The painter has to be finished before the image is saved, hence the inner block.
            QPainter painter(&framed);
            painter.drawImage(14, 14, image);
        }
        framed.save(path);
        QProcess zbar;
        // With --raw zbarimg prints the text without the symbol type in front, and trimmed() takes
        // off the line end. If no code is found the result is an empty string, which then fails
        // the caller's comparison with the link.
        zbar.start(QStringLiteral(BRIMTILE_ZBARIMG), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
        zbar.waitForFinished(20000);
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

    QString code() const { return page.pairLink().section(QStringLiteral("#pair="), 1); }
};

} // namespace

TEST(DevicesPage, ShownPageMakesACodeWhoseQrPairsOneDeviceOnce)
{
    if (QStringLiteral(BRIMTILE_ZBARIMG).isEmpty())
        BRIMTILE_SKIP() << "zbarimg is not installed (scripts/deps.sh installs zbar-tools)";
    PagesDeck deck;
    const Pairing::Secret earlier = deck.core->pairing().renewSecret();
    Page p(deck);
    EXPECT_TRUE(p.page.pairLink().isEmpty()) << "nothing before the page is shown";
    p.page.setShown(true);

    EXPECT_EQ(p.page.deckAddress(), p.address());
    ASSERT_TRUE(deck.core->pairing().secret().has_value());
    const Pairing::Secret secret = *deck.core->pairing().secret();
    EXPECT_NE(secret.value, earlier.value) << "showing the page replaces any earlier code";
    EXPECT_EQ(secret.value.size(), 43);
    EXPECT_EQ(secret.expires, deck.clock.now().addSecs(600));
    EXPECT_EQ(p.page.pairLink(), p.address() + QStringLiteral("#pair=") + secret.value);
    const QString scanned = p.scannedLink();
    EXPECT_EQ(scanned, p.page.pairLink());

    // A browser pairs with the scanned code at once, without approval.
    const QString code = scanned.section(QStringLiteral("#pair="), 1);
    // The last argument is the code. With a valid one the answer is approved at once; without it,
    // as in RequestsAreDecidedInThePage, the request waits for a decision.
    const auto paired = deck.pair(QStringLiteral("web-1"), QStringLiteral("Chromium"), QStringLiteral("web"), code);
    EXPECT_EQ(paired.status, 200);
    EXPECT_EQ(paired.json.value("status", ""), "approved");
    // The code is spent: a second device is refused with it, and the page
    // already shows a new one, which works.
    EXPECT_EQ(deck.pair(QStringLiteral("web-2"), QStringLiteral("Outro"), QStringLiteral("web"), code).status, 401);
    ASSERT_NE(p.code(), code);
    EXPECT_EQ(p.scannedLink(), p.page.pairLink());
    EXPECT_EQ(deck.pair(QStringLiteral("web-2"), QStringLiteral("Outro"), QStringLiteral("web"), p.code()).status, 200);
}

TEST(DevicesPage, CodeIsRenewedOnTheRightOccasionsOnly)
{
    PagesDeck deck;
    Page p(deck);
    p.page.setShown(true);
    QString shown = p.code();
    // Tells whether the code changed since the previous call, then takes the present one as the
    // new reference, so asking twice in a row gives false the second time. An empty code does not
    // count as renewed. The pairing store must hold a secret whenever this is called, because
    // secret() is dereferenced.
    const auto renewed = [&] {
        const bool changed = p.code() != shown && !p.code().isEmpty();
        shown = p.code();
        EXPECT_EQ(deck.core->pairing().secret()->value, shown) << "the code on screen is the one in force";
        return changed;
    };

    // 539 s and then 1 s more meet the limit exactly. A code lives 600 s, so renewing after 540 s
    // replaces it with 60 s still to run.
    deck.clock.advance(539s);
    EXPECT_FALSE(renewed());
    deck.clock.advance(1s);
    EXPECT_TRUE(renewed()) << "540 s after the last code";
    EXPECT_EQ(deck.core->pairing().secret()->expires, deck.clock.now().addSecs(600));

    deck.core->pairing().addDevice(QStringLiteral("p1"), QStringLiteral("iPhone"), QStringLiteral("ios"));
    EXPECT_TRUE(renewed()) << "a device was added";
    deck.clock.advance(100s);
    deck.core->pairing().remove(QStringLiteral("p1"));
    EXPECT_TRUE(renewed()) << "a device was removed";
    // By now 639 s have passed since the device was added, but 539 s since its removal made a
    // code. Had the removal not restarted the count, a renewal would show here.
    deck.clock.advance(539s);
    EXPECT_FALSE(renewed()) << "the 540 s count from the last code";

    // A device that pairs again under its id with the code keeps the count;
    // the page still renews, because the code on screen was spent.
    deck.core->pairing().addDevice(QStringLiteral("p2"), QStringLiteral("Tablet"), QStringLiteral("ios"));
    EXPECT_TRUE(renewed());
    EXPECT_EQ(deck.pair(QStringLiteral("p2"), QStringLiteral("Tablet"), QStringLiteral("ios"), shown).status, 200);
    // Compares the codes directly instead of calling renewed(), which would overwrite shown and
    // make the check after the wait fail.
    ASSERT_TRUE(test::waitUntil([&] { return p.code() != shown; }));
    EXPECT_TRUE(renewed());

    // The machine slept: the wall clock moved on 570 s, the monotonic clock did
    // not. Within a few seconds of waking, less than 60 s are left: renewed.
    deck.clock.setNow(deck.clock.now().addSecs(570));
    deck.clock.advance(10s);
    EXPECT_TRUE(renewed());

    // Hidden: nothing renews any more, and the last code stays in force.
    p.page.setShown(false);
    deck.core->pairing().addDevice(QStringLiteral("p3"), QStringLiteral("Web"), QStringLiteral("web"));
    // Twice the life of a code. Had the link gone empty, renewed() would still return false, but
    // its inner comparison with the pairing store would fail.
    deck.clock.advance(1200s);
    EXPECT_FALSE(renewed());
}

TEST(DevicesPage, WithoutARunningServerNoCodeIsMadeUntilItRuns)
{
    PagesDeck deck(std::nullopt, false);
    const Pairing::Secret earlier = deck.core->pairing().renewSecret();
    Page p(deck);
    p.page.setShown(true);
    EXPECT_FALSE(p.page.isRunning());
    EXPECT_TRUE(p.page.deckAddress().isEmpty());
    EXPECT_TRUE(p.page.pairLink().isEmpty());
    EXPECT_TRUE(p.page.qrSource().isEmpty());
    // Without an address there is no link to carry a code, so showing the page leaves the secret
    // alone, unlike in the first test, where it replaces it.
    EXPECT_EQ(deck.core->pairing().secret(), earlier) << "an earlier code stays valid until its expiry";

    deck.core->start();
    ASSERT_TRUE(test::waitUntil([&] { return !p.page.pairLink().isEmpty(); }));
    const QString address = QStringLiteral("http://localhost:%1/").arg(deck.port());
    EXPECT_EQ(p.page.deckAddress(), address) << "no local host name: localhost";
    EXPECT_EQ(p.page.pairLink(), address + QStringLiteral("#pair=") + deck.core->pairing().secret()->value);
}

TEST(DevicesPage, CopyShowsCopiadoForTwoSecondsAfterTheFirstClickAndOpenUsesTheDesktop)
{
    PagesDeck deck;
    Page p(deck);
    p.page.setShown(true);
    EXPECT_EQ(p.page.copyTitle().toStdString(), "Copiar");
    p.page.copyAddress();
    EXPECT_EQ(deck.clipboard.text, p.address());
    EXPECT_EQ(p.page.copyTitle().toStdString(), "Copiado");
    deck.clock.advance(1500ms);
    deck.clipboard.text.reset();
    p.page.copyAddress();
    EXPECT_EQ(deck.clipboard.text, p.address()) << "a second click copies again";
    // 1500 ms and 499 ms make 1999 ms since the first click, 1 ms short of the limit. Had the
    // second click restarted the time, 1501 ms would still be left.
    deck.clock.advance(499ms);
    EXPECT_TRUE(p.page.copied());
    deck.clock.advance(1ms);
    EXPECT_FALSE(p.page.copied()) << "2 s after the first click, not extended";

    p.page.copyAddress();
    p.page.setShown(false);
    EXPECT_FALSE(p.page.copied()) << "the page went away";

    p.page.openAddress();
    EXPECT_EQ(deck.launcher.calls, QStringList{QStringLiteral("open:") + p.address()});
}

TEST(DevicesPage, RequestsAreDecidedInThePage)
{
    PagesDeck deck;
    Page p(deck);
    PendingRequestsModel &requests = *p.page.requests();
    const auto first = deck.pair(QStringLiteral("tab"), QStringLiteral("iPad"));
    const auto second = deck.pair(QStringLiteral("web"), QStringLiteral("Navegador"), QStringLiteral("web"));
    ASSERT_EQ(requests.count(), 2);
    const QModelIndex row = requests.index(0);
    EXPECT_EQ(requests.data(row, PendingRequestsModel::DeviceNameRole).toString().toStdString(), "iPad");
    EXPECT_EQ(requests.data(row, PendingRequestsModel::OriginRole).toString().toStdString(), "O pedido veio deste Mac.");
    const QString firstId = requests.data(row, PendingRequestsModel::RequestIdRole).toString();
    EXPECT_EQ(firstId.toStdString(), first.json.value("requestId", ""));

    requests.approve(firstId);
    // Decisions go by request id and not by row, so it does not matter that the first request has
    // already been decided.
    requests.deny(QString::fromStdString(second.json.value("requestId", "")));
    EXPECT_EQ(requests.count(), 0);
    const auto collected = deck.request("GET", "/api/v1/pair/" + firstId.toUtf8());
    EXPECT_EQ(collected.json.value("status", ""), "approved");
    EXPECT_EQ(collected.json.value("token", "").size(), 43u);
    EXPECT_EQ(deck.request("GET", "/api/v1/pair/" + QByteArray::fromStdString(second.json.value("requestId", ""))).json.value("status", ""),
              "denied");
}

TEST(DevicesPage, DevicesAreListedNewestUsedFirstAndRemovalRevokesTheirStreams)
{
    PagesDeck deck;
    Page p(deck);
    PairedDevicesModel &devices = *p.page.devices();
    Pairing &pairing = deck.core->pairing();
    const QString tabletToken = pairing.addDevice(QStringLiteral("tablet"), QStringLiteral("iPad da Ana"), QStringLiteral("ios"));
    pairing.addDevice(QStringLiteral("phone"), QStringLiteral("iPhone do Rui"), QStringLiteral("ios"));
    // Together with the 2 min below, this puts the first two devices 7 minutes back and the last
    // two 2 minutes, which gives two ties.
    deck.clock.advance(5min);
    pairing.addDevice(QStringLiteral("pixel"), QStringLiteral("Pixel"), QStringLiteral("android"));
    pairing.addDevice(QStringLiteral("browser"), QStringLiteral("IPHONE Safari"), QStringLiteral("web"));
    deck.clock.advance(2min);

    const auto column = [&](int role) {
        QStringList values;
        for (int row = 0; row < devices.rowCount(); ++row)
            values << devices.data(devices.index(row), role).toString();
        return values;
    };
    // Equal times keep their pairing order.
    EXPECT_EQ(column(PairedDevicesModel::DeviceIdRole),
              (QStringList{"pixel", "browser", "tablet", "phone"}));
    // The web client gets the public icon although its name contains IPHONE. The two ios devices
    // share a kind and still differ: tablet_mac for the iPad, mobile for the iPhone.
    EXPECT_EQ(column(PairedDevicesModel::IconNameRole), (QStringList{"smartphone", "public", "tablet_mac", "mobile"}));
    EXPECT_EQ(column(PairedDevicesModel::UsedRole),
              (QStringList{"Usado há 2 minutos", "Usado há 2 minutos", "Usado há 7 minutos", "Usado há 7 minutos"}));

    // The tablet opens its event stream: that use moves it to the top.
    test::RawClient stream(deck.port());
    stream.send("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + tabletToken.toUtf8() + "\r\n\r\n");
    ASSERT_TRUE(stream.waitFor("\r\n\r\n"));
    ASSERT_TRUE(test::waitUntil([&] { return column(PairedDevicesModel::DeviceIdRole).first() == QLatin1String("tablet"); }));
    EXPECT_EQ(devices.data(devices.index(0), PairedDevicesModel::UsedRole).toString().toStdString(), "Usado agora");

    devices.remove(QStringLiteral("tablet"));
    EXPECT_EQ(column(PairedDevicesModel::DeviceIdRole), (QStringList{"pixel", "browser", "phone"}));
    EXPECT_TRUE(stream.waitFor("event: revoked"));
    EXPECT_TRUE(stream.waitClosed());
    EXPECT_EQ(deck.request("GET", "/api/v1/actions?token=" + tabletToken.toUtf8()).status, 401);
}
