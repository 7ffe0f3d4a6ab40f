/*
 * Exercises Pairing from a device's first request to its entry in devices.json. A device either
 * asks and waits for approve() or deny(), then collects the result through status(), or presents a
 * one-time code and gets its token at once; later lookups go through device() with that token. The
 * fixture supplies a temporary folder, a fake clock and counters for two signals. Tests move time
 * with advance(), which also runs due tasks, or with setNow(), which steps the wall clock without
 * running them. Call order matters, since status() hands over a finished request once and device()
 * may rewrite the file.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/fake/fakeclock.h"
#include "base/jsoncoding.h"
#include "pairing/pairing.h"
#include "base/tokens.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace std::chrono_literals;

using Kind = Pairing::Outcome::Kind;
using RequestStatus = Pairing::Request::Status;

namespace {

constexpr auto ms = [](qint64 n) { return std::chrono::milliseconds(n); };

class PairingTest : public ::testing::Test {
protected:
    // The data folder is not made here, so a test that needs a file in place writes it first;
    // MissingFileAndNoStorage relies on the temporary folder staying empty until then.
    QString storePath() const { return m_dir.filePath(QStringLiteral("data/devices.json")); }

    // An empty path gives an object that keeps its devices in memory. Several objects made in one
    // test add to the same two counters, so tests compare against a count taken beforehand instead
    // of a fixed total.
    std::unique_ptr<Pairing> make(std::optional<QString> path)
    {
        auto pairing = std::make_unique<Pairing>(std::move(path), m_clock);
        QObject::connect(pairing.get(), &Pairing::devicesChanged, [this] { ++m_devicesChanged; });
        QObject::connect(pairing.get(), &Pairing::requestsChanged, [this] { ++m_requestsChanged; });
        return pairing;
    }

    // Without a secret the call makes a request that waits for approval; with one, even an empty
    // string, it takes the code path. The default address is shared, so a test may ask at most
    // five times a minute from it before the rate limit answers instead.
    Pairing::Outcome ask(Pairing &p, const QString &device, const QString &address = QStringLiteral("192.168.1.20"),
                         std::optional<QString> secret = std::nullopt)
    {
        return p.request(device, QStringLiteral("Telefone ") + device, QStringLiteral("ios"), secret, address);
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    int m_devicesChanged = 0;
    int m_requestsChanged = 0;
};

// ---- requests ----

struct LifeCase {
    // Becomes the last part of the gtest name, so it must be unique within the table and made of
    // letters and digits.
    const char *name;
    enum { None, Approve, Deny } action;
    // Both times count from the request, not from each other, and pollAtMs must not be less than
    // actionAtMs because the test advances by the difference.
    qint64 actionAtMs;
    qint64 pollAtMs;
    std::optional<RequestStatus> expected; // nothing: no such request
};

const LifeCase lifeCases[] = {
    {"PendingAfterAMinute", LifeCase::None, 0, 60'000, RequestStatus::Pending},
    {"PendingAtExactly120s", LifeCase::None, 0, 120'000, RequestStatus::Pending},
    {"ExpiredJustAfter120s", LifeCase::None, 0, 120'001, RequestStatus::Expired},
    {"Approved", LifeCase::Approve, 10'000, 20'000, RequestStatus::Approved},
    {"Denied", LifeCase::Deny, 10'000, 20'000, RequestStatus::Denied},
    {"ApprovedKeptUntilCollected", LifeCase::Approve, 119'000, 600'000, RequestStatus::Approved},
    {"DeniedForgottenAfter600s", LifeCase::Deny, 10'000, 600'001, std::nullopt},
    {"ExpiredForgottenAfter600s", LifeCase::None, 0, 700'000, std::nullopt},
    {"ApproveAfterTheExpiryTaskDoesNothing", LifeCase::Approve, 121'000, 130'000, RequestStatus::Expired},
    {"DenyAfterTheExpiryTaskDoesNothing", LifeCase::Deny, 125'000, 130'000, RequestStatus::Expired},
};

class PairingLife : public PairingTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(PairingLife, StatusIsHandedOverOnce)
{
    const LifeCase &c = GetParam();
    auto pairing = make(storePath());
    const auto outcome = ask(*pairing, QStringLiteral("dev-1"));
    ASSERT_EQ(outcome.kind, Kind::Pending);
    EXPECT_EQ(outcome.value.size(), 22);
    EXPECT_EQ(pairing->pendingRequests().size(), 1);

    // Rows without an action have actionAtMs 0, so this moves nothing and the whole wait comes
    // from the second advance. For Approved the two steps are 10 s and another 10 s.
    m_clock.advance(ms(c.actionAtMs));
    if (c.action == LifeCase::Approve)
        pairing->approve(outcome.value);
    else if (c.action == LifeCase::Deny)
        pairing->deny(outcome.value);
    m_clock.advance(ms(c.pollAtMs - c.actionAtMs));

    // This first poll is the one that hands over a finished request, so everything checked below
    // must come from its result and not from a second call.
    const auto state = pairing->status(outcome.value);
    ASSERT_EQ(state.has_value(), c.expected.has_value());
    // Forgotten requests end here; the checks below read the state and would dereference an empty
    // optional.
    if (!state)
        return;
    EXPECT_EQ(state->status, *c.expected);
    EXPECT_EQ(state->token.has_value(), *c.expected == RequestStatus::Approved);
    const bool approved = *c.expected == RequestStatus::Approved;
    // Approval creates the device entry; a pending, denied or expired request leaves the list
    // empty.
    EXPECT_EQ(pairing->devices().size(), approved ? 1 : 0);
    if (approved) {
        EXPECT_EQ(state->token->size(), 43);
        const auto device = pairing->device(*state->token);
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(device->id, QStringLiteral("dev-1"));
        EXPECT_EQ(device->name, QStringLiteral("Telefone dev-1"));
        EXPECT_EQ(device->platform, QStringLiteral("ios"));
        // The stored entry holds the hash, while the plain token comes with the status reply, so a
        // device that loses the reply has to pair again.
        EXPECT_EQ(device->tokenHash, sha256Hex(*state->token));
    }
    // A finished request is handed over once; a pending one stays.
    const auto again = pairing->status(outcome.value);
    EXPECT_EQ(again.has_value(), *c.expected == RequestStatus::Pending);
}

// Each row runs as a test of its own with a fresh fixture, so the clock and the folder start anew
// for every case.
INSTANTIATE_TEST_SUITE_P(Table, PairingLife, ::testing::ValuesIn(lifeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Expiry is found in two ways: status() notices it as soon as the age passes 120 s, while
// requests() changes when the scheduled task runs at 121 s. This test avoids status() at first so
// that the task alone does the marking.
TEST_F(PairingTest, ExpiryTaskMarksWithoutAPoll)
{
    auto pairing = make(std::nullopt);
    const QString id = ask(*pairing, QStringLiteral("a")).value;
    // At 120.999 s the request is over age but requests() still reports it as pending, because the
    // task is 1 ms away.
    m_clock.advance(120'999ms);
    EXPECT_EQ(pairing->requests().at(0).status, RequestStatus::Pending);
    // Taken after the request itself has notified, so the difference below is the task's single
    // notification.
    const int before = m_requestsChanged;
    m_clock.advance(1ms);
    EXPECT_EQ(pairing->requests().at(0).status, RequestStatus::Expired);
    EXPECT_EQ(m_requestsChanged, before + 1);
    EXPECT_TRUE(pairing->pendingRequests().isEmpty());
    EXPECT_EQ(pairing->requests().at(0).id, id);

    // A request whose pass has not run yet can still be approved.
    const QString late = ask(*pairing, QStringLiteral("b")).value;
    // By the wall clock the request is now 300 s old, yet approval goes through, which shows that
    // approve() goes by the state the task has set and not by the wall clock.
    m_clock.setNow(m_clock.now().addSecs(300)); // the wall clock jumps; no task ran
    pairing->approve(late);
    EXPECT_EQ(pairing->status(late)->status, RequestStatus::Approved);

    // The task of a pairing object that is gone runs nothing.
    ask(*pairing, QStringLiteral("c"));
    // The object must go before the clock moves: 200 s takes it past the 121 s at which the task
    // for this last request would fall due and reach into a destroyed object.
    pairing.reset();
    m_clock.advance(200s);
}

// One device has at most one pending request. The newer one is put at the end rather than in the
// old one's place, which is why the other device's request moves to index 0.
TEST_F(PairingTest, NewRequestOfTheSameDeviceReplacesThePendingOne)
{
    auto pairing = make(std::nullopt);
    const QString first = ask(*pairing, QStringLiteral("same")).value;
    const QString other = ask(*pairing, QStringLiteral("other")).value;
    const QString second = ask(*pairing, QStringLiteral("same"), QStringLiteral("192.168.1.21")).value;
    EXPECT_NE(first, second);
    EXPECT_EQ(pairing->status(first), std::nullopt);
    ASSERT_EQ(pairing->pendingRequests().size(), 2);
    EXPECT_EQ(pairing->pendingRequests().at(0).id, other);
    EXPECT_EQ(pairing->pendingRequests().at(1).id, second);
    EXPECT_EQ(pairing->pendingRequests().at(1).address, QStringLiteral("192.168.1.21"));

    // An approved (not yet collected) request of that device stays.
    pairing->approve(second);
    // Replacing an approved request here would lose a token that the device has yet to collect, so
    // both requests must exist side by side.
    const QString third = ask(*pairing, QStringLiteral("same")).value;
    EXPECT_EQ(pairing->status(second)->status, RequestStatus::Approved);
    EXPECT_EQ(pairing->status(third)->status, RequestStatus::Pending);
}

TEST_F(PairingTest, UnknownIdsChangeNothing)
{
    auto pairing = make(storePath());
    ask(*pairing, QStringLiteral("a"));
    // A copy, so that the comparison at the end sees the list as it was before the calls with
    // unknown ids.
    const auto requests = pairing->requests();
    const int changes = m_requestsChanged;
    pairing->approve(QStringLiteral("nope"));
    pairing->deny(QStringLiteral("nope"));
    EXPECT_EQ(pairing->status(QStringLiteral("nope")), std::nullopt);
    EXPECT_EQ(pairing->status(QString()), std::nullopt);
    EXPECT_EQ(pairing->requests(), requests);
    EXPECT_EQ(m_requestsChanged, changes);
    EXPECT_TRUE(pairing->devices().isEmpty());
}

// The device id is the key: pairing the same id again drops the old entry with its token and
// appends a new one, so tablet moves to index 0 and phone to index 1.
TEST_F(PairingTest, PairingAgainReplacesTheDevice)
{
    auto pairing = make(storePath());
    const QString oldToken = pairing->addDevice(QStringLiteral("phone"), QStringLiteral("Old"), QStringLiteral("ios"));
    pairing->addDevice(QStringLiteral("tablet"), QStringLiteral("Tab"), QStringLiteral("android"));
    // Sets the second pairing apart from the first, so that pairedAt below can match only if the
    // entry was made anew.
    m_clock.advance(5s);
    const QString id = ask(*pairing, QStringLiteral("phone")).value;
    pairing->approve(id);
    // Read in one go, since this call also uses up the finished request.
    const QString newToken = *pairing->status(id)->token;
    ASSERT_EQ(pairing->devices().size(), 2);
    EXPECT_EQ(pairing->devices().at(0).id, QStringLiteral("tablet"));
    EXPECT_EQ(pairing->devices().at(1).id, QStringLiteral("phone"));
    EXPECT_EQ(pairing->devices().at(1).name, QStringLiteral("Telefone phone"));
    EXPECT_EQ(pairing->devices().at(1).pairedAt, m_clock.now());
    EXPECT_EQ(pairing->device(oldToken), std::nullopt);
    EXPECT_TRUE(pairing->device(newToken).has_value());
    EXPECT_EQ(pairing->device(QString()), std::nullopt);
}

// ---- one-time codes ----

struct CodeCase {
    // A row with codeSet false still presents the code that was valid until it was withdrawn, so
    // it proves that clearing the code revokes it.
    const char *name;
    bool codeSet;
    qint64 presentAfterMs;  // after the code was made (valid 600 s)
    bool presentRightCode;
    Kind expected;
};

// The end of the 600 s is exclusive: 599.999 s is accepted and 600.000 s refused. Pending requests
// differ, being still valid at exactly 120 s.
const CodeCase codeCases[] = {
    {"RightCode", true, 1'000, true, Kind::Approved},
    {"RightCodeJustBeforeExpiry", true, 599'999, true, Kind::Approved},
    {"RightCodeAtExpiry", true, 600'000, true, Kind::InvalidSecret},
    {"WrongCode", true, 1'000, false, Kind::InvalidSecret},
    {"NoCodeSet", false, 1'000, true, Kind::InvalidSecret},
};

class PairingCode : public PairingTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(PairingCode, Decides)
{
    const CodeCase &c = GetParam();
    auto pairing = make(storePath());
    const auto secret = pairing->renewSecret();
    EXPECT_EQ(secret.value.size(), 43);
    EXPECT_EQ(secret.expires, m_clock.now().addSecs(600));
    // Withdrawn after it was made, so that the presented value is a real former code and not an
    // arbitrary string.
    if (!c.codeSet)
        pairing->setSecret(std::nullopt);
    m_clock.advance(ms(c.presentAfterMs));
    const QString presented = c.presentRightCode ? secret.value : randomToken(32);
    const auto outcome = ask(*pairing, QStringLiteral("d"), QStringLiteral("10.0.0.2"), presented);
    EXPECT_EQ(outcome.kind, c.expected);
    EXPECT_TRUE(pairing->requests().isEmpty()) << "the code path makes no request";
    // On the code path the outcome's value is the device token itself; for a pending outcome the
    // same field holds the request id.
    if (c.expected == Kind::Approved) {
        EXPECT_EQ(outcome.value.size(), 43);
        EXPECT_EQ(pairing->secret(), std::nullopt) << "used up";
        ASSERT_EQ(pairing->devices().size(), 1);
        EXPECT_EQ(pairing->device(outcome.value)->id, QStringLiteral("d"));
    } else {
        EXPECT_TRUE(pairing->devices().isEmpty());
        // This covers the expired row too: secret() still returns a code past its expiry, so
        // having a value there does not mean that the code would be accepted.
        EXPECT_EQ(pairing->secret().has_value(), c.codeSet) << "a refused code is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PairingCode, ::testing::ValuesIn(codeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PairingTest, CodeIsAcceptedOnceAndWrongGuessesDoNotUseItUp)
{
    auto pairing = make(std::nullopt);
    int secretChanges = 0;
    QObject::connect(pairing.get(), &Pairing::secretChanged, [&] { ++secretChanges; });
    const auto secret = pairing->renewSecret();
    pairing->setSecret(secret); // the same value again still notifies
    EXPECT_EQ(secretChanges, 2);

    // The near misses are an empty string, the code one character short, one character too long,
    // and in the wrong case. Four attempts stay under the limit of five for this address, so each
    // is refused for its value and not for its rate.
    for (const QString &wrong : {QString(), secret.value.left(42), secret.value + QLatin1Char('x'), secret.value.toUpper()})
        EXPECT_EQ(ask(*pairing, QStringLiteral("guess"), QStringLiteral("10.0.0.9"), wrong).kind, Kind::InvalidSecret);
    EXPECT_EQ(pairing->secret(), secret);

    // The next two attempts use addresses of their own, so the second is refused because the first
    // used up the code.
    EXPECT_EQ(ask(*pairing, QStringLiteral("first"), QStringLiteral("10.0.0.1"), secret.value).kind, Kind::Approved);
    EXPECT_EQ(ask(*pairing, QStringLiteral("second"), QStringLiteral("10.0.0.2"), secret.value).kind, Kind::InvalidSecret);
    ASSERT_EQ(pairing->devices().size(), 1);
    EXPECT_EQ(pairing->devices().at(0).id, QStringLiteral("first"));
}

// ---- rate limit ----

TEST_F(PairingTest, FiveAttemptsPerAddressInAnyMinute)
{
    // The limit is a sliding window per address, not a counter that is reset each minute: a slot
    // frees up when the attempt that took it is 60 s old.
    auto pairing = make(std::nullopt);
    // Gives the wrong codes below a live code to be compared with.
    pairing->renewSecret();
    const QString a = QStringLiteral("192.168.1.30");
    // Five attempts one second apart, wrong codes counting as attempts.
    for (int i = 0; i < 5; ++i) {
        // Attempts 1 and 3 present a wrong code while 0, 2 and 4 make plain requests, so both
        // paths must feed the same count.
        const auto outcome = i % 2 ? ask(*pairing, QStringLiteral("x%1").arg(i), a, QStringLiteral("wrong"))
                                   : ask(*pairing, QStringLiteral("x%1").arg(i), a);
        EXPECT_NE(outcome.kind, Kind::RateLimited) << "attempt " << i;
        m_clock.advance(1s);
    }
    // The loop leaves the clock at 5 s with attempts recorded at 0, 1, 2, 3 and 4 s.
    EXPECT_EQ(pairing->attempts().at(a).size(), 5);
    EXPECT_EQ(ask(*pairing, QStringLiteral("x5"), a).kind, Kind::RateLimited);
    EXPECT_EQ(pairing->attempts().at(a).size(), 5) << "a refused attempt is not recorded";
    EXPECT_EQ(ask(*pairing, QStringLiteral("other"), QStringLiteral("192.168.1.31")).kind, Kind::Pending);

    // The first attempt was at 0 s; at 59.999 s it is still in the window.
    m_clock.advance(54'999ms);
    EXPECT_EQ(ask(*pairing, QStringLiteral("x6"), a).kind, Kind::RateLimited);
    // At exactly 60 s the attempt from 0 s drops out and x7 takes the one free slot. x8 then meets
    // the attempts from 1, 2, 3, 4 and 60 s, which is five again.
    m_clock.advance(1ms);
    EXPECT_EQ(ask(*pairing, QStringLiteral("x7"), a).kind, Kind::Pending);
    EXPECT_EQ(ask(*pairing, QStringLiteral("x8"), a).kind, Kind::RateLimited);
}

// The attempt window runs on the monotonic clock: a wall clock set back an
// hour does not keep the address out for that hour, and one set forward does
// not lift the limit early.
TEST_F(PairingTest, WallClockStepsNeitherProlongNorLiftTheRateLimit)
{
    for (const auto step : {-1h, 1h}) {
        // A new object for each step starts with no attempts, although the clock keeps the time
        // the previous round left.
        auto pairing = make(std::nullopt);
        const QString a = QStringLiteral("192.168.1.50");
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ask(*pairing, QStringLiteral("y%1").arg(i), a).kind, Kind::Pending);
        m_clock.setNow(m_clock.now().addSecs(std::chrono::duration_cast<std::chrono::seconds>(step).count()));
        EXPECT_EQ(ask(*pairing, QStringLiteral("y5"), a).kind, Kind::RateLimited) << "step " << step.count() << " h";
        // Unlike setNow(), this moves the monotonic clock as well, so all five attempts reach the
        // age of 60 s together.
        m_clock.advance(60s);
        EXPECT_EQ(ask(*pairing, QStringLiteral("y6"), a).kind, Kind::Pending) << "step " << step.count() << " h";
    }
}

// An address that never returns is cleared by an attempt from any other one, so the table cannot
// grow with every address ever seen.
TEST_F(PairingTest, RateLimitTableKeepsOnlyTheLastMinute)
{
    auto pairing = make(std::nullopt);
    for (int i = 0; i < 20; ++i)
        ask(*pairing, QStringLiteral("d%1").arg(i), QStringLiteral("10.0.1.%1").arg(i));
    EXPECT_EQ(pairing->attempts().size(), 20u);
    m_clock.advance(60s);
    ask(*pairing, QStringLiteral("late"), QStringLiteral("10.0.2.1"));
    ASSERT_EQ(pairing->attempts().size(), 1u);
    EXPECT_EQ(pairing->attempts().begin()->first, QStringLiteral("10.0.2.1"));
}

TEST_F(PairingTest, MappedAddressesCountAsIPv4)
{
    struct Case {
        const char *given;
        const char *keyed;
    };
    // The prefix is dropped, in either case, when a valid dotted IPv4 address follows it.
    // Hexadecimal groups after it, a number over 255, a zoned IPv6 address and a plain word stay
    // as given.
    const Case cases[] = {
        {"::ffff:192.168.1.40", "192.168.1.40"},
        {"::FFFF:10.0.0.1", "10.0.0.1"},
        {"192.168.1.40", "192.168.1.40"},
        {"fe80::1%en0", "fe80::1%en0"},
        {"::ffff:1:2", "::ffff:1:2"},
        {"::ffff:999.1.1.1", "::ffff:999.1.1.1"},
        {"local", "local"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pairing::normalizedAddress(QLatin1String(c.given)), QLatin1String(c.keyed)) << c.given;

    // Three attempts come in the plain form and two in the mapped one. Counted apart, neither
    // would reach five and the sixth would be accepted.
    auto pairing = make(std::nullopt);
    for (int i = 0; i < 5; ++i)
        ask(*pairing, QStringLiteral("m%1").arg(i), i % 2 ? QStringLiteral("::ffff:192.168.1.40") : QStringLiteral("192.168.1.40"));
    EXPECT_EQ(ask(*pairing, QStringLiteral("m5"), QStringLiteral("192.168.1.40")).kind, Kind::RateLimited);
    // Request 1 was made with the mapped form, so the request stores the normalized address too.
    EXPECT_EQ(pairing->requests().at(1).address, QStringLiteral("192.168.1.40"));
}

TEST_F(PairingTest, HeldRequestsAreBounded)
{
    auto pairing = make(std::nullopt);
    QStringList ids;
    for (int i = 0; i < Pairing::kMaxRequests; ++i) {
        // Each request has its own address, so the limit per address cannot be what refuses one.
        // The split at 200 keeps the last parts in range: i = 201 would give 10.1.1.1.
        const auto outcome = ask(*pairing, QStringLiteral("d%1").arg(i), QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200));
        ASSERT_EQ(outcome.kind, Kind::Pending) << i;
        ids.append(outcome.value);
    }
    // A full list answers with the same kind as the rate limit, although this address has made no
    // earlier attempt. Pending requests are not pushed out to make room.
    EXPECT_EQ(ask(*pairing, QStringLiteral("one-too-many"), QStringLiteral("10.2.0.1")).kind, Kind::RateLimited);
    EXPECT_EQ(pairing->requests().size(), Pairing::kMaxRequests);

    // A finished request makes room: the oldest finished one goes.
    pairing->deny(ids.at(5));
    pairing->deny(ids.at(9));
    EXPECT_EQ(ask(*pairing, QStringLiteral("room"), QStringLiteral("10.2.0.2")).kind, Kind::Pending);
    EXPECT_EQ(pairing->requests().size(), Pairing::kMaxRequests);
    // One new request removes one finished request, the older of the two; the other can still be
    // collected.
    EXPECT_EQ(pairing->status(ids.at(5)), std::nullopt);
    EXPECT_EQ(pairing->status(ids.at(9))->status, RequestStatus::Denied);
}

// ---- devices.json ----

TEST_F(PairingTest, DevicesFileRoundTripsByteForByte)
{
    // Chosen for what a rewrite could alter: the escaped slash, the raw non-ASCII apostrophe, the
    // key order, and fractional and negative times. Times are seconds from the start of 2001 in
    // UTC.
    const QByteArray stored =
        R"([{"id":"a\/b","name":"Ana’s \"phone\"","platform":"ios","tokenHash":")"
        + sha256Hex(QStringLiteral("t1")).toLatin1()
        + R"(","pairedAt":787000000.25,"lastSeen":787000100.5},{"id":"web-1","name":"Chrome","platform":"web","tokenHash":")"
        + sha256Hex(QStringLiteral("t2")).toLatin1() + R"(","pairedAt":-12.5,"lastSeen":0.125}])";
    test::writeFile(storePath(), stored);
    auto pairing = make(storePath());
    ASSERT_EQ(pairing->devices().size(), 2);
    const PairedDevice &first = pairing->devices().at(0);
    EXPECT_EQ(first.id, QStringLiteral("a/b"));
    EXPECT_EQ(first.name, QStringLiteral("Ana’s \"phone\""));
    // 787000000.25 s is 787000000250 ms, so the quarter second must survive the conversion.
    EXPECT_EQ(first.pairedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(787000000250));
    // A time of -12.5 lies before the start of 2001: midnight less 12.5 s is 23:59:47.5 on the
    // last day of 2000.
    EXPECT_EQ(pairing->devices().at(1).pairedAt, QDateTime(QDate(2000, 12, 31), QTime(23, 59, 47, 500), Qt::UTC));

    pairing->save();
    EXPECT_EQ(test::readFile(storePath()), stored);

    // A token's device is found by its hash; an old lastSeen is refreshed
    // and written.
    const auto device = pairing->device(QStringLiteral("t2"));
    ASSERT_TRUE(device.has_value());
    // The returned copy already carries the new time, not the 0.125 read from the file.
    EXPECT_EQ(device->lastSeen, m_clock.now());
    const auto reread = parseJson(test::readFile(storePath()));
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ((*reread)[1]["lastSeen"].get<double>(), toReferenceSeconds(m_clock.now()));
    // Rewriting the file for one device must leave the other's entry as it was.
    EXPECT_EQ((*reread)[0], parseJson(stored).value()[0]);
}

TEST_F(PairingTest, LastSeenIsWrittenAtMostOnceAMinute)
{
    auto pairing = make(storePath());
    const QString token = pairing->addDevice(QStringLiteral("p"), QStringLiteral("P"), QStringLiteral("android"));
    const QByteArray afterAdd = test::readFile(storePath());
    ASSERT_FALSE(afterAdd.isEmpty());
    struct Step {
        qint64 advanceMs;
        bool writes;
    };
    // Adding sets the time to 0 s. Lookups at 30 s and at exactly 60 s do not write; 60.001 s does
    // and starts a new minute. From there 59 s is too early and 61 s writes again. A lookup that
    // does not write must not restart the minute, or the one at 60.001 s would find an age of 1
    // ms.
    const Step steps[] = {{30'000, false}, {30'000, false}, {1, true}, {59'000, false}, {2'000, true}};
    QByteArray last = afterAdd;
    int step = 0;
    for (const Step &s : steps) {
        m_clock.advance(ms(s.advanceMs));
        // The signal is tied to the write, so a lookup within the minute must leave both the file
        // and the count alone.
        const int before = m_devicesChanged;
        ASSERT_TRUE(pairing->device(token).has_value());
        const QByteArray now = test::readFile(storePath());
        EXPECT_EQ(now != last, s.writes) << "step " << step;
        EXPECT_EQ(m_devicesChanged - before, s.writes ? 1 : 0) << "step " << step;
        last = now;
        ++step;
    }
}

TEST_F(PairingTest, AddedDevicesAreStoredInDeclarationOrder)
{
    auto pairing = make(storePath());
    const QString token = pairing->addDevice(QStringLiteral("id-1"), QStringLiteral("Nome"), QStringLiteral("web"));
    const double now = toReferenceSeconds(m_clock.now());
    // The times go through the same encoder as the file, so the check covers the key order and
    // layout without fixing how a number is printed. A new device has equal pairedAt and lastSeen.
    const QByteArray expected = QByteArray(R"([{"id":"id-1","name":"Nome","platform":"web","tokenHash":")")
        + sha256Hex(token).toLatin1() + R"(","pairedAt":)" + QByteArray(encodeJson(Json(now)).c_str())
        + R"(,"lastSeen":)" + QByteArray(encodeJson(Json(now)).c_str()) + "}]";
    EXPECT_EQ(test::readFile(storePath()), expected);

    auto reloaded = make(storePath());
    // Compares whole entries, so the times must come back unchanged from their form in seconds.
    EXPECT_EQ(reloaded->devices(), pairing->devices());
}

struct DamageCase {
    const char *name;
    // Read up to the first zero byte, so a row cannot contain one.
    const char *bytes;
};

// Each row breaks one thing. OneBadItem has a valid device before the bad item, which shows that a
// file is refused as a whole and not loaded in part.
const DamageCase damageCases[] = {
    {"NotJson", "[{\"id\":"},
    {"Object", "{}"},
    {"MissingKey", R"([{"id":"a","name":"A","platform":"ios","tokenHash":"00","pairedAt":1}])"},
    {"DateAsText", R"([{"id":"a","name":"A","platform":"ios","tokenHash":"00","pairedAt":1,"lastSeen":"1"}])"},
    {"NumberForText", R"([{"id":"a","name":"A","platform":"ios","tokenHash":0,"pairedAt":1,"lastSeen":1}])"},
    {"NullMember", R"([{"id":"a","name":null,"platform":"ios","tokenHash":"00","pairedAt":1,"lastSeen":1}])"},
    {"OneBadItem", R"([{"id":"a","name":"A","platform":"ios","tokenHash":"00","pairedAt":1,"lastSeen":1},7])"},
    {"TrailingBytes", "[] []"},
};

class PairingDamagedFile : public PairingTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PairingDamagedFile, StartsEmptyAndKeepsTheFileAside)
{
    const QByteArray damaged(GetParam().bytes);
    test::writeFile(storePath(), damaged);
    auto pairing = make(storePath());
    EXPECT_TRUE(pairing->devices().isEmpty());
    EXPECT_EQ(test::readFile(storePath()), damaged) << "not touched before a save";

    // Two saves on purpose: the first moves the damaged file aside, and the second must not do the
    // same to the good file that the first one wrote.
    pairing->addDevice(QStringLiteral("n"), QStringLiteral("N"), QStringLiteral("ios"));
    pairing->addDevice(QStringLiteral("m"), QStringLiteral("M"), QStringLiteral("ios"));
    const QStringList aside = QDir(QFileInfo(storePath()).absolutePath())
                                  .entryList({QStringLiteral("devices.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readFile(QFileInfo(storePath()).absolutePath() + QLatin1Char('/') + aside.first()), damaged);
    // The new file must be readable in its turn, with both devices in it.
    EXPECT_EQ(make(storePath())->devices().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, PairingDamagedFile, ::testing::ValuesIn(damageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PairingTest, MissingFileAndNoStorage)
{
    auto pairing = make(storePath());
    EXPECT_TRUE(pairing->devices().isEmpty());
    // Loading must not create the file, so a run that pairs nothing leaves no trace.
    EXPECT_FALSE(QFileInfo::exists(storePath()));

    auto memoryOnly = make(std::nullopt);
    const QString token = memoryOnly->addDevice(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("ios"));
    EXPECT_TRUE(memoryOnly->device(token).has_value());
    // With no storage there is nothing to write later, so a change does not count as unsaved.
    EXPECT_FALSE(memoryOnly->hasUnsavedChanges());
    // The first object, which does have a path, is still alive here, so this also shows that it
    // made no data folder.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// ---- removal ----

TEST_F(PairingTest, RemoveCallsBackOncePerCall)
{
    auto pairing = make(storePath());
    QStringList removed;
    // This signal comes for unknown ids as well, so listeners must accept an id that was not in
    // the list.
    QObject::connect(&*pairing, &Pairing::deviceRemoved, [&](const QString &id) { removed.append(id); });
    const QString token = pairing->addDevice(QStringLiteral("gone"), QStringLiteral("G"), QStringLiteral("ios"));
    pairing->addDevice(QStringLiteral("stays"), QStringLiteral("S"), QStringLiteral("ios"));
    const int changes = m_devicesChanged;

    pairing->remove(QStringLiteral("gone"));
    pairing->remove(QStringLiteral("never-paired"));
    EXPECT_EQ(removed, (QStringList{QStringLiteral("gone"), QStringLiteral("never-paired")}));
    EXPECT_EQ(m_devicesChanged, changes + 1) << "only a real change notifies";
    EXPECT_EQ(pairing->device(token), std::nullopt);
    // No flush() comes before this, so remove() itself must have written the file.
    const auto reloaded = make(storePath());
    ASSERT_EQ(reloaded->devices().size(), 1);
    EXPECT_EQ(reloaded->devices().at(0).id, QStringLiteral("stays"));
}

TEST_F(PairingTest, FailedRemovalIsSavedLater)
{
    auto pairing = make(storePath());
    const QString token = pairing->addDevice(QStringLiteral("stolen"), QStringLiteral("S"), QStringLiteral("ios"));
    // The data folder goes away and a file stands in its place.
    const QString folder = QFileInfo(storePath()).absolutePath();
    // With a plain file named data in the way, devices.json can be neither opened nor created, and
    // this holds whatever rights the user running the test has.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-away")));
    test::writeFile(folder, "blocker");

    pairing->remove(QStringLiteral("stolen"));
    EXPECT_TRUE(pairing->hasUnsavedChanges());
    EXPECT_EQ(pairing->device(token), std::nullopt) << "gone from memory at once";
    // flush() tries again and reports failure, and the change stays marked as unsaved for a later
    // attempt.
    EXPECT_FALSE(pairing->flush());

    // The blocking file has to go first, or the folder could not take its old name back.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral("-away"), folder));
    // Until a save succeeds, a restart would bring the removed device back along with its token,
    // which is why the failed write has to be remembered.
    EXPECT_EQ(make(storePath())->devices().size(), 1) << "the old file still lists it";
    // The next flush (the app's, at quit) saves it.
    EXPECT_TRUE(pairing->flush());
    EXPECT_FALSE(pairing->hasUnsavedChanges());
    const auto restarted = make(storePath());
    EXPECT_TRUE(restarted->devices().isEmpty());
    EXPECT_EQ(restarted->device(token), std::nullopt);
}

// Needs no fixture, because statusName() depends on neither a clock nor a file.
TEST(PairingNames, StatusNames)
{
    EXPECT_EQ(Pairing::statusName(RequestStatus::Pending), QStringLiteral("pending"));
    EXPECT_EQ(Pairing::statusName(RequestStatus::Approved), QStringLiteral("approved"));
    EXPECT_EQ(Pairing::statusName(RequestStatus::Denied), QStringLiteral("denied"));
    EXPECT_EQ(Pairing::statusName(RequestStatus::Expired), QStringLiteral("expired"));
}

} // namespace
