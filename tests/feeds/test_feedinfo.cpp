// What decks receive of a source, and the pacing of feed events.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "feeds/feedinfo.h"
#include "feeds/feedpacer.h"
#include "feeds/feedsource.h"
#include "feeds/feedstore.h"
#include "feedtesting.h"
#include "platform/fake/fakeclock.h"

namespace brimtile {
namespace {

using namespace std::chrono_literals;

// A fixed moment in UTC, passed in explicitly, so the expected ages depend neither on the real
// time nor on the time zone of the machine.
const QDateTime kNow(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

// Times are given as milliseconds before kNow. An entry with 60000 and 125500 was received 60
// seconds ago and has been in its state for 125.5 seconds. Without the last argument, since stays
// unset.
FeedActivity entry(const char *id, const char *state, double ttl, qint64 agoMs, std::optional<qint64> sinceAgoMs = {})
{
    FeedActivity a;
    a.id = QString::fromLatin1(id);
    a.state = QString::fromLatin1(state);
    a.ttl = ttl;
    a.receivedAt = kNow.addMSecs(-agoMs);
    if (sinceAgoMs)
        a.since = kNow.addMSecs(-*sinceAgoMs);
    return a;
}

TEST(FeedInfoJson, CarriesWholeSecondAgesAndOnlyLiveActivities)
{
    FeedSource source;
    source.id = QStringLiteral("principal");
    source.title = QStringLiteral("Claude Code");
    // A custom name wins over the title in the result. Its slash also serves the last check, where
    // the encoder has to write it escaped.
    source.customName = QStringLiteral("Casa/trabalho");
    source.group = FeedGroup{QStringLiteral("claude-code"), QStringLiteral("Claude Code"), std::nullopt};
    FeedItem item;
    item.id = QStringLiteral("five-hour");
    item.kind = QStringLiteral("percent");
    item.label = QStringLiteral("Uso em 5h");
    item.value = 42.5;
    item.until = 1800000000;
    // 1.9 seconds ago gives an age of 1, because ages are cut down to whole seconds and not
    // rounded.
    item.receivedAt = kNow.addMSecs(-1900);
    FeedItem future = item;
    future.id = QStringLiteral("future");
    future.kind = QStringLiteral("text");
    future.value.reset();
    future.until.reset();
    future.lines = QStringList{QStringLiteral("a")};
    future.compare = true;
    future.short_ = QStringLiteral("f");
    future.icon = QStringLiteral("bolt");
    // A time ahead of kNow, as after a clock change, must give an age of 0 and not a negative one.
    future.receivedAt = kNow.addSecs(30);
    source.items = {item, future};
    // An activity lives while its age is below its ttl: 60 seconds against 60 is dropped, 60
    // against 60.5 is kept. The ended entry is dropped for its state, although it is only one
    // second old.
    source.activity = QList<FeedActivity>{
        entry("dead-at-ttl", "working", 60, 60000),
        entry("live", "working", 60.5, 60000, 125500),
        entry("ended", "ended", 60, 1000),
        entry("fresh", "waiting", 900, 0),
    };

    const FeedInfo info = FeedInfo::fromSource(source, kNow);
    // Builds the expected key on its own: the first eight hex digits of the SHA-256 of the source
    // id, a bar and the activity id. The activity's own id does not appear in the output.
    const auto key = [](const char *text) {
        return QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toHex().left(8).toStdString();
    };
    const Json expected = Json::parse(R"({"id":"principal","name":"Casa/trabalho","group":"claude-code","items":[)"
                                      R"({"id":"five-hour","kind":"percent","label":"Uso em 5h","value":42.5,"until":1800000000.0,"age":1},)"
                                      R"({"id":"future","kind":"text","label":"Uso em 5h","short":"f","icon":"bolt","lines":["a"],"compare":true,"age":0}],)"
                                      R"("activity":[{"state":"working","ttl":60.5,"age":60,"key":")" + key("principal|live") + R"(","since":125},)"
                                      R"({"state":"waiting","ttl":900.0,"age":0,"key":")" + key("principal|fresh") + R"(","since":0}]})");
    EXPECT_EQ(info.toJson(), expected);
    EXPECT_NE(encodeJson(info.toJson()).find(R"("name":"Casa\/trabalho")"), std::string::npos);
}

// An empty item list is still written, while absent members are left out. A source whose only
// activity has ended encodes exactly like one without any activity.
TEST(FeedInfoJson, LeavesOutWhatIsAbsent)
{
    FeedSource source{QStringLiteral("s"), QStringLiteral("S"), {}, {}, {}, QList<FeedActivity>{entry("e", "ended", 60, 0)}};
    EXPECT_EQ(encodeJson(FeedInfo::fromSource(source, kNow).toJson()), R"({"id":"s","name":"S","items":[]})");
    source.activity.reset();
    EXPECT_EQ(encodeJson(FeedInfo::fromSource(source, kNow).toJson()), R"({"id":"s","name":"S","items":[]})");
}

TEST(FeedInfoJson, KeysStayWhileTheActivityLivesAndDifferBetweenSources)
{
    FeedSource a{QStringLiteral("a"), QStringLiteral("A"), {}, {}, {}, QList<FeedActivity>{entry("x", "working", 900, 0)}};
    // Differs from the first source in its id alone, so a different key can come only from the
    // source part of the hash.
    FeedSource b = a;
    b.id = QStringLiteral("b");
    const FeedInfo first = FeedInfo::fromSource(a, kNow);
    const FeedInfo later = FeedInfo::fromSource(a, kNow.addSecs(100));
    const FeedInfo other = FeedInfo::fromSource(b, kNow);
    EXPECT_EQ(first.activity->first().key, later.activity->first().key);
    EXPECT_EQ(later.activity->first().age, 100);
    // The activity has no start time, so since is counted from the moment it was received and
    // equals its age.
    EXPECT_EQ(later.activity->first().since, 100);
    EXPECT_NE(first.activity->first().key, other.activity->first().key);
    EXPECT_EQ(first.activity->first().key->size(), 8);
}

TEST(FeedInfoJson, AgesNeverOverflow)
{
    struct AgeCase {
        const char *name;
        QDateTime received;
        qint64 age;
    };
    // The rows cover the cut to whole seconds, a future time, the earliest date in use and an
    // invalid date. The last has no distance to kNow and must give 0.
    const AgeCase cases[] = {
        {"0.999 s", kNow.addMSecs(-999), 0},
        {"1 s", kNow.addMSecs(-1000), 1},
        {"future", kNow.addYears(50), 0},
        {"distant past", distantPast(), distantPast().secsTo(kNow)},
        {"invalid", QDateTime(), 0},
    };
    for (const AgeCase &c : cases)
        EXPECT_EQ(wholeSecondsSince(c.received, kNow), c.age) << c.name;
}

// ---------------------------------------------------------------- pacer

class Pacing : public ::testing::Test {
protected:
    // The pacer gets a function that fetches the info of an id instead of the info itself. A
    // delayed send can thus carry the state at the time of sending, and a source removed meanwhile
    // yields nothing to send.
    Pacing()
        : m_pacer(m_clock, [this](const QString &id) { return m_store.info(id); },
                  [this](const FeedInfo &info) { m_sent.append(info); })
    {
        QObject::connect(&m_store, &FeedStore::feedChanged, [this](const FeedSource &source) { m_pacer.feedChanged(source.id); });
    }

    // Reposting the same value keeps the content equal except for its times, which is what the
    // tests on unchanged content rely on. A null state leaves the activity out.
    void post(const char *source, int value, const char *activityState = nullptr)
    {
        std::string body = R"({"source":")" + std::string(source) + R"(","items":[{"id":"a","kind":"percent","label":"A","value":)"
                           + std::to_string(value) + "}]";
        if (activityState)
            body += R"(,"activity":{"id":"x","state":")" + std::string(activityState) + R"("})";
        body += "}";
        ASSERT_EQ(m_store.apply(test::bytes(body)), FeedStore::PostResult::Accepted);
    }

    // Needs at least one sent info whose first item has a value; tests assert the count before
    // calling it.
    double lastValue() const { return *m_sent.last().items.first().value; }

    // The pacer is declared last because its callbacks use the store and the list of sent infos.
    // It is built after them and destroyed before them.
    FakeClock m_clock;
    FeedStore m_store{std::nullopt, m_clock};
    QList<FeedInfo> m_sent;
    FeedPacer m_pacer;
};

TEST_F(Pacing, ABurstBecomesOneDelayedSendBuiltFromTheLatestState)
{
    post("s", 1);
    ASSERT_EQ(m_sent.size(), 1) << "the first change goes out at once";
    m_clock.advance(100ms);
    post("s", 2);
    EXPECT_EQ(m_sent.size(), 1);
    EXPECT_TRUE(m_pacer.isWaiting(QStringLiteral("s")));
    m_clock.advance(200ms);
    // At 300 ms, with a send already due at 500 ms, this change neither sends nor postpones
    // anything. The due send picks up the value 3, and the value 2 is never sent.
    post("s", 3);
    m_clock.advance(199ms);
    EXPECT_EQ(m_sent.size(), 1);
    m_clock.advance(1ms); // 0.5 s after the first send
    ASSERT_EQ(m_sent.size(), 2);
    EXPECT_EQ(lastValue(), 3.0);
    m_clock.advance(10s);
    EXPECT_EQ(m_sent.size(), 2) << "the third change caused no further send";
}

TEST_F(Pacing, UnchangedContentWaitsFifteenSeconds)
{
    post("s", 1, "working");
    m_clock.advance(10s);
    post("s", 1, "working"); // only ages and since differ
    EXPECT_EQ(m_sent.size(), 1);
    // Brings the time to 14.999 seconds after the first send, one millisecond short of the limit
    // for unchanged content.
    m_clock.advance(4999ms);
    post("s", 1, "working");
    EXPECT_EQ(m_sent.size(), 1) << "skipped sends do not move the window";
    m_clock.advance(1ms);
    post("s", 1, "working");
    ASSERT_EQ(m_sent.size(), 2);
    EXPECT_EQ(m_sent.last().items.first().age, 0);
    m_clock.advance(1s);
    post("s", 2, "working");
    EXPECT_EQ(m_sent.size(), 3) << "a real change goes out 0.5 s or more after the last send";
}

TEST_F(Pacing, ARemovedSourceIsNotSentAndForgotten)
{
    post("s", 1);
    m_clock.advance(100ms);
    post("s", 2);
    // The change at 100 ms still has a send pending. When it falls due the source is gone, so the
    // pacer drops both the send and its memory of the source.
    m_store.remove(QStringLiteral("s"));
    m_clock.advance(1s);
    EXPECT_EQ(m_sent.size(), 1);
    EXPECT_FALSE(m_pacer.remembers(QStringLiteral("s")));
    post("s", 2);
    EXPECT_EQ(m_sent.size(), 2) << "a re-created source's first change goes out at once";

    post("t", 1);
    m_store.remove(QStringLiteral("t"));
    // No send is pending for t, so no later event would clear it by itself. This call drops ids
    // whose source no longer exists and keeps s, which does.
    m_pacer.forgetRemoved();
    EXPECT_FALSE(m_pacer.remembers(QStringLiteral("t")));
    EXPECT_TRUE(m_pacer.remembers(QStringLiteral("s")));
}

TEST_F(Pacing, SourcesArePacedIndependently)
{
    post("s", 1);
    post("t", 1);
    m_clock.advance(100ms);
    post("s", 2);
    post("t", 2);
    EXPECT_EQ(m_sent.size(), 2);
    // Reaches 500 ms after the first sends, when each source's delayed change falls due on its
    // own.
    m_clock.advance(400ms);
    EXPECT_EQ(m_sent.size(), 4);
}

TEST_F(Pacing, AWallClockStepDoesNotStallTheSource)
{
    post("s", 1);
    // Sets the wall clock back an hour between two changes. The second change must still go out
    // 0.5 seconds after the first send; a wait reckoned from wall time would last about an hour
    // longer.
    m_clock.setNow(m_clock.now().addSecs(-3600));
    m_clock.advance(100ms);
    post("s", 2);
    m_clock.advance(400ms);
    ASSERT_EQ(m_sent.size(), 2);
    EXPECT_EQ(lastValue(), 2.0);
}

// Normalizing lets the pacer tell a real change from a mere passing of time. Both values hold the
// same content with different ages and order: they differ as they stand but must be equal once
// normalized.
TEST(FeedPacerNormalized, IgnoresAgesSinceAndActivityOrder)
{
    FeedInfo a;
    a.id = QStringLiteral("s");
    a.items = {FeedInfo::Item{{QStringLiteral("i"), QStringLiteral("percent"), QStringLiteral("I"), {}, {}, 1.0, {}, {}, {}}, 5}};
    // Two entries share the key aaaa0000, so the key alone does not settle the order. The label
    // decides next, with a missing one before z, which gives the sequence checked below whatever
    // order the entries arrive in.
    a.activity = QList<FeedInfo::Activity>{{QStringLiteral("working"), QStringLiteral("b"), 60, 3, QStringLiteral("bbbb0000"), 9},
                                           {QStringLiteral("idle"), std::nullopt, 60, 1, QStringLiteral("aaaa0000"), 2},
                                           {QStringLiteral("idle"), QStringLiteral("z"), 60, 1, QStringLiteral("aaaa0000"), 2}};
    FeedInfo b = a;
    b.items.first().age = 0;
    std::reverse(b.activity->begin(), b.activity->end());
    b.activity->first().since = 100;
    EXPECT_NE(a, b);
    EXPECT_EQ(FeedPacer::normalized(a), FeedPacer::normalized(b));
    const FeedInfo n = FeedPacer::normalized(a);
    EXPECT_EQ(n.activity->at(0).label, std::nullopt);
    EXPECT_EQ(n.activity->at(1).label, QStringLiteral("z"));
    EXPECT_EQ(n.activity->at(2).key, QStringLiteral("bbbb0000"));
    // A changed value has to survive normalizing, or real changes would be held back like
    // unchanged content.
    b.items.first().value = 2.0;
    EXPECT_NE(FeedPacer::normalized(a), FeedPacer::normalized(b));
}

} // namespace
} // namespace brimtile
