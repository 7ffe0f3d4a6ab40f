/*
 * Checks that an address is turned into an origin sentence and that the approval model follows the
 * pairing state, shown as text and as requests to its window. A device asks through the deck's API
 * or directly on the Pairing object, the model presents the oldest waiting request, and allow or
 * refuse settles it. The text follows a change at once, while the present and dismiss signals come
 * later from the event loop, so the tests wait or spin before they count them.
 */
#include <gtest/gtest.h>

#include "approval.h"
#include "pages/pagesdeck.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::PagesDeck;

TEST(RequestOrigin, TellsThisComputerAnIPv4PeerOrNothing)
{
    struct Case {
        const char *address;
        const char *expected;
    };
    const Case cases[] = {
        {"127.0.0.1", "O pedido veio deste Mac."},
        {"::1", "O pedido veio deste Mac."},
        {"127.8.9.10", "O pedido veio deste Mac."},
        {"::ffff:127.0.0.1", "O pedido veio deste Mac."},
        {"::ffff:192.168.1.20", "O pedido veio de 192.168.1.20."},
        {"10.0.0.7", "O pedido veio de 10.0.0.7."},
        {"fe80::1c2a:3bff:fe4d:5e6f", ""},
        {"2001:db8::5", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(requestOrigin(QString::fromLatin1(c.address)).toStdString(), c.expected) << c.address;
}

namespace {

// Counts the window requests of a model.
struct WindowRequests {
    int present = 0;
    int dismiss = 0;
    // The lambdas hold this object's address, so it must not be copied or moved once connected,
    // and it must live as long as the model can signal.
    explicit WindowRequests(ApprovalModel &model)
    {
        QObject::connect(&model, &ApprovalModel::presentRequested, [this] { ++present; });
        QObject::connect(&model, &ApprovalModel::dismissRequested, [this] { ++dismiss; });
    }
};

} // namespace

TEST(ApprovalModel, WindowComesForwardAtEveryChangeWhileARequestWaitsAndClosesWhenNoneDoes)
{
    PagesDeck deck;
    ApprovalModel model(deck.core->pairing());
    WindowRequests window(model);
    EXPECT_EQ(model.title().toStdString(), "Pedido de conexão");
    // Waiting for this first dismissal fixes the starting count. The later checks use absolute
    // numbers, so a late first signal would upset them.
    ASSERT_TRUE(test::waitUntil([&] { return window.dismiss == 1; })) << "settled once right after creation";
    EXPECT_FALSE(model.hasRequest());

    const auto tablet = deck.pair(QStringLiteral("tablet-1"), QStringLiteral("iPad da sala"));
    ASSERT_EQ(tablet.status, 202);
    ASSERT_TRUE(test::waitUntil([&] { return window.present == 1; }));
    EXPECT_EQ(model.question().toStdString(), "Permitir que “iPad da sala” use o Brimtile?");
    EXPECT_EQ(model.detail().toStdString(), "Ele vai poder ver e usar as ações deste Mac. O pedido veio deste Mac.");

    const auto phone = deck.pair(QStringLiteral("phone-2"), QStringLiteral("Telefone"), QStringLiteral("android"));
    ASSERT_EQ(phone.status, 202);
    ASSERT_TRUE(test::waitUntil([&] { return window.present == 2; })) << "a second request brings it forward again";
    EXPECT_EQ(model.deviceName().toStdString(), "iPad da sala") << "the oldest request is shown";

    // allow settles the request on show, the tablet's, and the phone moves up. That gives a third
    // present, while dismiss stays at 1 because something still waits.
    model.allow();
    ASSERT_TRUE(test::waitUntil([&] { return window.present == 3; })) << "one still waits: forward again, not closed";
    EXPECT_EQ(model.deviceName().toStdString(), "Telefone");
    EXPECT_EQ(window.dismiss, 1);

    // The approved tablet collects its token, which then opens the API.
    const auto approved = deck.request("GET", "/api/v1/pair/" + QByteArray::fromStdString(tablet.json["requestId"].get<std::string>()));
    EXPECT_EQ(approved.json.value("status", ""), "approved");
    const std::string token = approved.json.value("token", "");
    ASSERT_EQ(token.size(), 43u);
    EXPECT_EQ(deck.request("GET", "/api/v1/actions?token=" + QByteArray::fromStdString(token)).status, 200);

    model.refuse();
    ASSERT_TRUE(test::waitUntil([&] { return window.dismiss == 2; }));
    EXPECT_FALSE(model.hasRequest());
    EXPECT_EQ(model.question(), QString());
    const auto denied = deck.request("GET", "/api/v1/pair/" + QByteArray::fromStdString(phone.json["requestId"].get<std::string>()));
    EXPECT_EQ(denied.json.value("status", ""), "denied");
    EXPECT_EQ(deck.core->pairing().devices().size(), 1);
}

TEST(ApprovalModel, SeveralChangesInOnePassBringTheWindowForwardOnce)
{
    PagesDeck deck(QStringLiteral("mesa.local"), false);
    Pairing &pairing = deck.core->pairing();
    // The first request exists before the model does, so the model must read the current state
    // when it is built and not only react to later changes.
    pairing.request(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("web"), std::nullopt, QStringLiteral("fe80::1"));
    ApprovalModel model(pairing);
    WindowRequests window(model);
    EXPECT_EQ(model.detail().toStdString(), "Ele vai poder ver e usar as ações deste Mac. ")
        << "an IPv6 peer gets no origin sentence";
    pairing.request(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("web"), std::nullopt, QStringLiteral("10.0.0.2"));
    // The second request and this denial happen without a turn of the event loop between them, so
    // they must merge into one present signal.
    pairing.deny(model.requestId());
    EXPECT_EQ(model.deviceName().toStdString(), "B") << "the view follows at once";
    // A fixed spin is used because waiting for a count of 1 would stop at the first signal and
    // miss a second one.
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(window.present, 1);
    EXPECT_EQ(window.dismiss, 0);

    // Once the shown request is settled elsewhere, refusing has nothing to act on.
    const QString shown = model.requestId();
    pairing.approve(shown);
    // The model still has had no event loop turn since the approval. Refusing now must not undo
    // it, so the device stays and the window is dismissed once.
    model.refuse();
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(pairing.devices().size(), 1);
    EXPECT_EQ(window.dismiss, 1);
}
