// The feed store: token hashes, feeds.json and its save timing, the merge of
// posts, activities and corrections, groups, widget keys, rename and remove.
#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "feeds/feedstore.h"
#include "feeds/feedtext.h"
#include "feedtesting.h"
#include "platform/fake/fakeclock.h"
#include "base/tokens.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

using namespace std::chrono_literals;
using test::withoutDates;

// ---------------------------------------------------------------- token

TEST(FeedToken, RotatesThroughThePendingHash)
{
    // Declared before the store, so the folder is deleted after the store has gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feeds.json"));
    FakeClock clock;
    FeedStore store(path, clock);
    const QString first = randomToken(32);
    const QString second = randomToken(32);

    // With neither a current nor a pending hash there is nothing a token could match, so the store
    // refuses it.
    EXPECT_FALSE(store.authorize(first)) << "no token issued yet";
    // The store is given the hash and not the token; authorize hashes what it receives and
    // compares that.
    store.setPendingHash(sha256Hex(first));
    store.save();
    // A wrong token must not promote the pending hash. The next line confirms that the pending one
    // has not become current just by being saved.
    EXPECT_FALSE(store.authorize(second));
    EXPECT_FALSE(store.hasTokenHash());

    // This call changes state: a match with the pending hash makes it the current hash and clears
    // the pending one. The order of the authorize calls in this test therefore matters.
    EXPECT_TRUE(store.authorize(first)) << "the first use promotes the pending token";
    EXPECT_EQ(store.tokenHash(), sha256Hex(first));
    EXPECT_FALSE(store.pendingHash().has_value());
    // No save() stands between authorize and this read, so authorize itself wrote the file. If the
    // promotion stayed in memory, a restart could bring back the state from before it.
    EXPECT_EQ(Json::parse(test::readFile(path).toStdString()), Json::parse(R"({"tokenHash":")" + sha256Hex(first).toStdString() + R"(","sources":[]})"))
        << "the promotion is written at once";
    EXPECT_TRUE(store.authorize(first)) << "and keeps working through the token hash";

    // Starts a second rotation while the first token is current. From here until the new token is
    // used, two tokens are valid.
    store.setPendingHash(sha256Hex(second));
    store.setCommandPort(7273);
    store.save();
    // A match with the current hash leaves the pending one alone. Otherwise a client still using
    // the old token would end the rotation before the new token had arrived.
    EXPECT_TRUE(store.authorize(first)) << "the old token works until the new one is used";
    // This use replaces the hash of the first token, which is why the same call with the first
    // token fails on the next line.
    EXPECT_TRUE(store.authorize(second));
    EXPECT_FALSE(store.authorize(first)) << "afterwards the old one is refused";
    EXPECT_TRUE(store.authorize(second));
    EXPECT_FALSE(store.authorize(QString()));

    // The store's own disconnect, not the one for signals. It forgets the token and the command
    // port but stays usable.
    store.disconnect();
    EXPECT_FALSE(store.authorize(second));
    // The port set above is gone from the file as well, and no save() was needed for it.
    EXPECT_EQ(test::readFile(path), QByteArray(R"({"sources":[]})"));
}

TEST(FeedToken, PropertiesNotifyOnlyOnRealChange)
{
    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    // The spies start before the first change, so their counts cover the whole life of the store.
    QSignalSpy pending(&store, &FeedStore::pendingHashChanged);
    QSignalSpy port(&store, &FeedStore::commandPortChanged);
    QSignalSpy token(&store, &FeedStore::tokenHashChanged);
    store.setPendingHash(sha256Hex(QStringLiteral("t")));
    // Setting an equal value must stay silent; the port is tried the same way below.
    store.setPendingHash(sha256Hex(QStringLiteral("t")));
    store.setCommandPort(7272);
    store.setCommandPort(7272);
    EXPECT_EQ(pending.count(), 1);
    EXPECT_EQ(port.count(), 1);
    // Promotion touches two properties. The token hash goes from none to a value, its first
    // signal, and the pending hash is cleared, which is its second after the one from setting it.
    EXPECT_TRUE(store.authorize(QStringLiteral("t")));
    EXPECT_EQ(token.count(), 1);
    EXPECT_EQ(pending.count(), 2);
}

// ---------------------------------------------------------------- feeds.json

class FeedFile : public ::testing::Test {
protected:
    // Names a file that does not exist until a test or a store writes it. googletest makes a new
    // fixture for each test, so the folder starts out empty.
    QString path() const { return m_dir.filePath(QStringLiteral("feeds.json")); }
    QTemporaryDir m_dir;
    FakeClock m_clock;
};

// Loading and saving again must give the same bytes, which fixes the order of the members, the
// escaping and the form of the numbers as well as the content.
TEST_F(FeedFile, RoundTripsByteForByte)
{
    // Covers the details that a rewrite could change: the escaped slash in customName, whole
    // numbers without a decimal point such as 900 and 12, and one source with an empty activity
    // list. The fractions .25 and .5 are exact in binary, so the dates can come back without
    // rounding.
    const QByteArray stored = R"({"tokenHash":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","commandPort":7272,"sources":[)"
                              R"({"id":"principal","title":"Claude Code","customName":"Trabalho\/casa","group":{"id":"claude-code","title":"Claude Code","icon":"bolt"},)"
                              R"("items":[{"id":"five-hour","kind":"percent","label":"Uso em 5h","short":"5h","value":42.5,"until":1766000000.5,"compare":true,"receivedAt":757000000.25},)"
                              R"({"id":"notes","kind":"text","label":"Notas","lines":["um","dois"],"receivedAt":757000001.5}],)"
                              R"("activity":[{"id":"s-1","state":"working","ttl":900,"label":"Editando","at":12,"receivedAt":757000000.25,"since":756999880.5}]},)"
                              R"({"id":"other","title":"Other","items":[],"activity":[]}]})";
    // The file has to be in place before the store is made, because the store takes its state from
    // it at the start.
    test::writeFile(path(), stored);
    FeedStore store(path(), m_clock);
    ASSERT_EQ(store.sources().size(), 2);
    // An absent list and an empty one are different states. Were the empty one read as absent, the
    // saved text would lose "activity":[] and the byte comparison would fail.
    EXPECT_TRUE(store.sources().at(1).activity.has_value()) << "an empty activity list stays a list";
    EXPECT_EQ(store.commandPort(), 7272);
    store.save();
    EXPECT_EQ(test::readFile(path()), stored);
}

// A file is taken whole or not at all. The damaged one is kept under another name, so the next
// save cannot destroy what was in it.
TEST_F(FeedFile, AnyProblemRejectsTheWholeFileWhichIsKeptAside)
{
    // Each entry breaks one thing: ports outside 0 to 65535, no sources member, an item without
    // receivedAt, an activity without ttl and since, a source without a title, a number among the
    // lines, an object where the activity list belongs, text after the end, and bytes that are not
    // UTF-8.
    const char *damaged[] = {
        R"({"commandPort":70000,"sources":[]})",
        R"({"tokenHash":"x"})",
        R"({"sources":[{"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":1}]}]})",
        R"({"sources":[{"id":"s","title":"s","items":[],"activity":[{"id":"x","state":"idle","receivedAt":1}]}]})",
        R"({"sources":[{"id":"s","items":[]}]})",
        R"({"sources":[{"id":"s","title":"s","items":[{"id":"a","kind":"text","label":"A","lines":[1],"receivedAt":1}]}]})",
        R"({"sources":[{"id":"s","title":"s","items":[],"activity":{}}]})",
        R"({"commandPort":-1,"sources":[]})",
        R"({"sources":[]} trailing)",
        "\xff\xfe",
    };
    for (const char *bytes : damaged) {
        // A new folder for each entry, in place of the fixture's, so the search below finds the
        // copy from this round and no earlier one.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("feeds.json"));
        test::writeFile(file, bytes);
        FeedStore store(file, m_clock);
        // Nothing may be half loaded: the second entry has a token hash that reads well by itself,
        // yet it must not be taken over.
        EXPECT_TRUE(store.sources().isEmpty()) << bytes;
        EXPECT_FALSE(store.hasTokenHash()) << bytes;
        EXPECT_FALSE(store.commandPort().has_value()) << bytes;
        // Saving over the path is the dangerous moment for the old content, so the copy is looked
        // for after it.
        store.save();
        EXPECT_EQ(test::readFile(file), QByteArray(R"({"sources":[]})")) << bytes;
        // The end of the name is not fixed, hence the wildcard; exactly one match shows that load
        // and save together made a single copy.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("feeds.json.unreadable-*")});
        ASSERT_EQ(aside.size(), 1) << bytes;
        // The copy holds the bytes as they were, including those that could not be decoded.
        EXPECT_EQ(test::readFile(dir.filePath(aside.first())), QByteArray(bytes)) << bytes;
    }
}

TEST_F(FeedFile, UnknownMembersAreIgnoredAndLimitsNotRechecked)
{
    // As a post this would fail on the id and on the kind, and the value would be cut to 100. A
    // stored file is checked for structure and types, not for the rules of posts.
    test::writeFile(path(), R"({"version":2,"sources":[{"id":"Not A Pattern","title":"T","items":[{"id":"a","kind":"bar","label":"A","value":400,"receivedAt":0,"x":1}],"y":true}]})");
    FeedStore store(path(), m_clock);
    ASSERT_EQ(store.sources().size(), 1);
    // Still 400, so loading does not clamp either.
    EXPECT_EQ(store.sources().first().items.first().value, 400.0);
}

// The wait runs from the first unsaved change and is not restarted by later ones. Otherwise a
// source that posts every second would keep putting the save off.
TEST_F(FeedFile, PostsAreSavedFiveSecondsAfterTheFirstUnsavedChange)
{
    FeedStore store(path(), m_clock);
    // The assertion returns from this lambda alone, so a refused post is reported but the test
    // goes on.
    const auto post = [&](int n) {
        const std::string body = R"({"source":"s","items":[{"id":"a","kind":"percent","label":"A","value":)" + std::to_string(n) + "}]}";
        ASSERT_EQ(store.apply(test::bytes(body)), FeedStore::PostResult::Accepted);
    };
    // No value means that no file has been written yet. The return type is spelled out because the
    // two branches return different types.
    const auto storedValue = [&]() -> std::optional<double> {
        if (!QFile::exists(path()))
            return std::nullopt;
        return Json::parse(test::readFile(path()).toStdString())["sources"][0]["items"][0]["value"].get<double>();
    };
    // Posts at 0, 1, 2, 3 and 4 s. The steps add up to 4 x 1000 + 999 = 4999 ms, one millisecond
    // before the save that the post at 0 s started.
    for (int second = 0; second <= 4; ++second) {
        post(second);
        m_clock.advance(second == 4 ? 999ms : 1000ms);
    }
    EXPECT_EQ(storedValue(), std::nullopt) << "nothing before 5 s";
    m_clock.advance(1ms);
    EXPECT_EQ(storedValue(), 4.0) << "one write at 5 s with the latest state";
    EXPECT_FALSE(store.savePending());

    m_clock.advance(2000ms); // 7 s
    // The save at 5 s ended the first wait, so this post starts a new one that is due at 7 + 5 =
    // 12 s, not at 10 s.
    post(7);
    m_clock.advance(4999ms);
    EXPECT_EQ(storedValue(), 4.0);
    m_clock.advance(1ms); // 12 s
    EXPECT_EQ(storedValue(), 7.0);
}

// Posts may wait for their save, but a rename is written immediately together with the changes
// still waiting, so the old timer has nothing left to do.
TEST_F(FeedFile, AChangeOnTheComputerSavesAtOnceAndCancelsTheWaitingSave)
{
    FeedStore store(path(), m_clock);
    // Starts a wait that would end at 5 s.
    ASSERT_EQ(store.apply(R"({"source":"s","items":[]})"), FeedStore::PostResult::Accepted); // 0 s
    m_clock.advance(2000ms);
    store.rename(QStringLiteral("s"), QStringLiteral("Meu"));
    EXPECT_EQ(Json::parse(test::readFile(path()).toStdString())["sources"][0]["customName"], "Meu");
    // The rename at 2 s wrote everything, the post included.
    EXPECT_FALSE(store.savePending());
    m_clock.advance(1000ms); // 3 s
    // Starts a new wait, due at 8 s. If the first timer were still running, it would write this
    // title at 5 s.
    ASSERT_EQ(store.apply(R"({"source":"s","title":"Novo","items":[]})"), FeedStore::PostResult::Accepted);
    m_clock.advance(2000ms); // 5 s: the cancelled save does not run
    // The first post had no title, so the stored one is the source's id.
    EXPECT_EQ(Json::parse(test::readFile(path()).toStdString())["sources"][0]["title"], "s");
    m_clock.advance(3000ms); // 8 s
    EXPECT_EQ(Json::parse(test::readFile(path()).toStdString())["sources"][0]["title"], "Novo");
}

TEST_F(FeedFile, FlushWritesAWaitingSaveAndRetriesAFailedOne)
{
    // An ordinary file with the name that the folder of feeds.json needs. It makes the write fail
    // without relying on access rights.
    const QString blocker = m_dir.filePath(QStringLiteral("data"));
    test::writeFile(blocker, "not a folder");
    const QString file = blocker + QStringLiteral("/feeds.json");
    FeedStore store(file, m_clock);
    ASSERT_EQ(store.apply(R"({"source":"s","items":[]})"), FeedStore::PostResult::Accepted);
    EXPECT_TRUE(store.savePending());
    // The clock is not advanced in this test, so the attempt comes from flush and not from the
    // timer. The failure is returned to the caller.
    EXPECT_FALSE(store.flush()) << "the folder cannot be made while a file holds its name";
    EXPECT_FALSE(QFile::exists(file));

    ASSERT_TRUE(QFile::remove(blocker));
    // After the failure the change still counts as unsaved: flush tries again without a new post,
    // and makes the missing folder on the way.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(Json::parse(test::readFile(file).toStdString())["sources"][0]["id"], "s");
}

// With no path the store accepts posts but starts no timer, so nothing stays pending on the clock.
// flush then reports success because there is nothing to write.
TEST_F(FeedFile, WithoutAPathNothingIsWritten)
{
    FeedStore store(std::nullopt, m_clock);
    ASSERT_EQ(store.apply(R"({"source":"s","items":[]})"), FeedStore::PostResult::Accepted);
    EXPECT_FALSE(store.savePending());
    EXPECT_EQ(m_clock.pendingCount(), 0u);
    EXPECT_TRUE(store.flush());
}

// ---------------------------------------------------------------- merge

struct Step {
    // The clock moves by this amount before the body is posted, so the first step's value merely
    // shifts the start.
    std::chrono::milliseconds after; // since the previous step
    std::string body;
};

// A list of posts to one source and what must hold after the last of them. Earlier steps just set
// the scene; the test requires them to be accepted but does not look at their signals.
struct MergeCase {
    std::string name;
    std::vector<Step> steps;
    bool lastRaisesWidgets;
    // Receives the time of the last post, so the rows state times relative to it: a value set one
    // step earlier, 1 s before, is now.addSecs(-1).
    std::function<void(const FeedSource &, const QDateTime &now)> check;
};

QStringList itemIds(const FeedSource &source)
{
    QStringList ids;
    for (const FeedItem &item : source.items)
        ids.append(item.id);
    return ids;
}

// Builds a post for source s in which an id also serves as the label and the value is 1.
// items({"a","b"}) gives two percent items in that order; the order matters to the reorder rows.
std::string items(std::initializer_list<const char *> ids)
{
    std::string list;
    for (const char *id : ids)
        list += std::string(list.empty() ? "" : ",") + R"({"id":")" + id + R"(","kind":"percent","label":")" + id + R"(","value":1})";
    return R"({"source":"s","items":[)" + list + "]}";
}

// Builds a post for source s that carries one activity entry and no items. The fields go in
// unchanged and must be valid JSON members separated by commas.
std::string activity(const std::string &fields)
{
    return R"({"source":"s","items":[],"activity":{)" + fields + "}}";
}

// Returns a reference into the given source, so it is valid as long as that source is. The source
// must have an activity list, because the optional is dereferenced without a check.
const FeedActivity &onlyEntry(const FeedSource &source, const QString &id)
{
    // Gives the failing path something to return by reference that outlives the call.
    static const FeedActivity none;
    for (const FeedActivity &entry : *source.activity) {
        if (entry.id == id)
            return entry;
    }
    // Records the failure and carries on; an ASSERT would not compile here because the function
    // returns a value.
    ADD_FAILURE() << "no entry " << id.toStdString();
    return none;
}

// widgetsChanged stands for changes in what can be shown: a new source or item, another label,
// icon, kind, title, group or order, and the first activity of a source. New values, repeated
// posts and later activities raise feedChanged alone. The flag in a row records which of the two
// cases applies to its last step.
std::vector<MergeCase> mergeCases()
{
    const std::string withA = items({"a"});
    // Entries x0 to x15, one second apart, so their ages differ and the oldest is clear. The ttl
    // of an hour keeps them alive throughout.
    std::vector<Step> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back({1s, activity(R"("id":"x)" + std::to_string(i) + R"(","state":"working","ttl":3600)")});
    // With one entry more than the limit and none of them dead, the oldest one, x0, has to go.
    std::vector<Step> seventeen = sixteen;
    seventeen.push_back({1s, activity(R"("id":"new","state":"idle")")});
    // x0..x13, then "mid" that dies between the last two reports, then x14 and a new one.
    std::vector<Step> withDead(sixteen.begin(), sixteen.begin() + 14);
    // Posted at 15 s with a ttl of 1.5 s. It is alive when x14 arrives at 16 s, which makes 16
    // entries, and dead when "new" arrives at 17 s. Dropping it brings the 17 entries back to 16,
    // so x0 can stay.
    withDead.push_back({1s, activity(R"("id":"mid","state":"idle","ttl":1.5)")});
    withDead.push_back(sixteen.at(14));
    withDead.push_back({1s, activity(R"("id":"new","state":"idle")")});
    // Twelve items a to l fill the source. The second post then brings m, which finds no room, and
    // b, which is already there and takes the value 9.
    std::vector<Step> thirteen;
    thirteen.push_back({0s, items({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})});
    thirteen.push_back({1s, R"({"source":"s","items":[{"id":"m","kind":"percent","label":"M","value":1},{"id":"b","kind":"percent","label":"b","value":9}]})"});

    // A reorder uses just the places of the items named in the post. With a, b, c, d stored and d,
    // b posted, places 1 and 3 are refilled in the order of the post, giving a, d, c, b. An item
    // dropped for lack of a value still counts for the order. For activities a report with a lower
    // "at" than a live entry is ignored, and an equal one is merged. Once the entry has outlived
    // its ttl, as with ttl 2 after 3 s, its "at" no longer holds anything back.
    return {
        {"NewSource", {{0s, withA}}, true, [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.title, "s"); }},
        {"SamePostAgain", {{0s, withA}, {1s, withA}}, false,
         [](const FeedSource &s, const QDateTime &now) { EXPECT_EQ(s.items.first().receivedAt, now) << "a replaced item is received anew"; }},
        {"ValueOnly", {{0s, withA}, {1s, R"({"source":"s","items":[{"id":"a","kind":"percent","label":"a","value":70,"short":"x","compare":true}]})"}},
         false, [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.items.first().value, 70.0); }},
        {"LabelChange", {{0s, withA}, {1s, R"({"source":"s","items":[{"id":"a","kind":"percent","label":"A!","value":1}]})"}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.items.first().label, "A!"); }},
        {"IconAdded", {{0s, withA}, {1s, R"({"source":"s","items":[{"id":"a","kind":"percent","label":"a","value":1,"icon":"bolt"}]})"}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.items.first().icon, "bolt"); }},
        {"KindChange", {{0s, withA}, {1s, R"({"source":"s","items":[{"id":"a","kind":"text","label":"a","lines":["x"]}]})"}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.items.first().kind, "text"); }},
        {"ItemAdded", {{0s, withA}, {1s, items({"a", "b"})}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(itemIds(s), QStringList({"a", "b"})); }},
        {"DroppedItemKeepsOldOne", {{0s, withA}, {1s, R"({"source":"s","items":[{"id":"a","kind":"percent","label":"  "}]})"}}, false,
         [](const FeedSource &s, const QDateTime &now) { EXPECT_EQ(s.items.first().receivedAt, now.addSecs(-1)); }},
        {"TitleChange", {{0s, withA}, {1s, R"({"source":"s","title":"T","items":[]})"}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.title, "T"); }},
        {"NoTitleKeepsIt", {{0s, R"({"source":"s","title":"T","items":[]})"}, {1s, R"({"source":"s","items":[]})"}}, false,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.title, "T"); }},
        {"NoGroupRemovesIt", {{0s, R"({"source":"s","group":{"id":"g","title":"G"},"items":[]})"}, {1s, R"({"source":"s","items":[]})"}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_FALSE(s.group.has_value()); }},
        {"SameGroupAgain", {{0s, R"({"source":"s","group":{"id":"g","title":"G"},"items":[]})"}, {1s, R"({"source":"s","group":{"id":"g","title":" G"},"items":[]})"}},
         false, [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.group->title, "G"); }},
        {"GroupTitleChange", {{0s, R"({"source":"s","group":{"id":"g","title":"G"},"items":[]})"}, {1s, R"({"source":"s","group":{"id":"g","title":"H"},"items":[]})"}},
         true, [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.group->title, "H"); }},
        {"TwelveItemsAtMost", thirteen, false, [](const FeedSource &s, const QDateTime &) {
             EXPECT_EQ(s.items.size(), kMaxFeedItems);
             // The item without room is left out without an error: the post is still Accepted, and
             // since the set of items is unchanged, no widget signal follows.
             EXPECT_EQ(s.indexOfItem(QStringLiteral("m")), -1);
             EXPECT_EQ(s.items.at(1).value, 9.0) << "existing items are still replaced";
         }},
        {"ReorderTwo", {{0s, items({"a", "b", "c"})}, {1s, items({"c", "a"})}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(itemIds(s), QStringList({"c", "b", "a"})); }},
        {"ReorderIntoSlots", {{0s, items({"a", "b", "c", "d"})}, {1s, items({"d", "b"})}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(itemIds(s), QStringList({"a", "d", "c", "b"})); }},
        {"ReorderByDroppedItem", {{0s, items({"a", "b"})}, {1s, R"({"source":"s","items":[{"id":"b","kind":"percent","label":"b"},{"id":"a","kind":"percent","label":"a","value":1}]})"}},
         true, [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(itemIds(s), QStringList({"b", "a"})); }},
        {"FirstActivityOfKnownSource", {{0s, withA}, {1s, activity(R"("id":"x","state":"working")")}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.activity->size(), 1); }},
        {"LaterActivity", {{0s, activity(R"("id":"x","state":"working")")}, {1s, activity(R"("id":"y","state":"idle")")}}, false,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(s.activity->size(), 2); }},
        {"StaleReportIgnored", {{0s, activity(R"("id":"x","state":"working","at":9)")}, {1s, activity(R"("id":"x","state":"idle","at":5)")}}, false,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(onlyEntry(s, "x").state, "working"); EXPECT_EQ(onlyEntry(s, "x").at, 9.0); }},
        {"EqualAtMerged", {{0s, activity(R"("id":"x","state":"working","at":9)")}, {1s, activity(R"("id":"x","state":"idle","at":9)")}}, false,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(onlyEntry(s, "x").state, "idle"); }},
        {"StaleAgainstDeadEntryMerged", {{0s, activity(R"("id":"x","state":"working","at":9,"ttl":2)")}, {3s, activity(R"("id":"x","state":"idle","at":5)")}},
         false, [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(onlyEntry(s, "x").state, "idle"); }},
        {"SameStateKeepsSince", {{0s, activity(R"("id":"x","state":"working")")}, {5s, activity(R"("id":"x","state":"working")")}}, false,
         [](const FeedSource &s, const QDateTime &now) {
             // The entry has been in this state since the first post, 5 s ago. The repeated report
             // renews the receive time and with it the life of the entry, but not since.
             EXPECT_EQ(onlyEntry(s, "x").since, now.addSecs(-5));
             EXPECT_EQ(onlyEntry(s, "x").receivedAt, now);
         }},
        {"NewStateNewSince", {{0s, activity(R"("id":"x","state":"working")")}, {5s, activity(R"("id":"x","state":"working")")}, {5s, activity(R"("id":"x","state":"waiting")")}},
         false, [](const FeedSource &s, const QDateTime &now) { EXPECT_EQ(onlyEntry(s, "x").since, now); }},
        {"LabelCarriedFromDeadEntry", {{0s, activity(R"("id":"x","state":"working","label":"Lendo","ttl":1)")}, {10s, activity(R"("id":"x","state":"idle","label":" ")")}},
         false, [](const FeedSource &s, const QDateTime &now) {
             // The posted label is blank after cleaning, which means that no label was given. The
             // old one is taken over even though the entry, with ttl 1, died long before the
             // second post at 10 s.
             EXPECT_EQ(onlyEntry(s, "x").label, "Lendo");
             EXPECT_EQ(onlyEntry(s, "x").since, now) << "a dead entry does not carry its since";
         }},
        {"EndedLivesSixtySeconds", {{0s, activity(R"("id":"x","state":"ended","ttl":3600)")}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(onlyEntry(s, "x").ttl, 60.0); }},
        {"TtlRaisedToOne", {{0s, activity(R"("id":"x","state":"idle","ttl":0)")}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(onlyEntry(s, "x").ttl, 1.0); }},
        {"TtlLoweredToADay", {{0s, activity(R"("id":"x","state":"idle","ttl":1e9)")}}, true,
         [](const FeedSource &s, const QDateTime &) { EXPECT_EQ(onlyEntry(s, "x").ttl, 86400.0); }},
        {"SixteenNewestKept", seventeen, false, [](const FeedSource &s, const QDateTime &) {
             // Stops here on a wrong count, because first() and last() need a list with entries.
             ASSERT_EQ(s.activity->size(), kMaxFeedActivities);
             EXPECT_EQ(s.activity->first().id, "x1");
             EXPECT_EQ(s.activity->last().id, "new");
         }},
        {"DeadEntriesGoFirst", withDead, false, [](const FeedSource &s, const QDateTime &) {
             ASSERT_EQ(s.activity->size(), kMaxFeedActivities);
             EXPECT_EQ(s.activity->first().id, "x0") << "the dead entry went first and the oldest live one stayed";
             EXPECT_EQ(s.activity->last().id, "new");
             for (const FeedActivity &entry : *s.activity)
                 EXPECT_NE(entry.id, "mid");
         }},
    };
}

// Empty on purpose: clock, store and recorded signals are made anew in the test body for each row.
class FeedMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(FeedMerge, FollowsTheMergeRules)
{
    const MergeCase &c = GetParam();
    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    // Both signals go into one list, so the comparison below checks their order as well as their
    // number.
    QStringList calls;
    QObject::connect(&store, &FeedStore::widgetsChanged, [&] { calls.append(QStringLiteral("widgets")); });
    QObject::connect(&store, &FeedStore::feedChanged, [&](const FeedSource &source) { calls.append(QStringLiteral("feed:") + source.id); });
    for (const Step &step : c.steps) {
        clock.advance(step.after);
        // Cleared before each post, so the list ends up with the signals of the last step alone.
        calls.clear();
        ASSERT_EQ(store.apply(test::bytes(step.body)), FeedStore::PostResult::Accepted) << step.body;
    }
    // widgetsChanged has to come before feedChanged, and neither may come twice.
    const QStringList expected = c.lastRaisesWidgets ? QStringList{"widgets", "feed:s"} : QStringList{"feed:s"};
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(store.sources().size(), 1);
    // The clock has not moved since the last post, so the time passed on is the one at which that
    // post was received.
    c.check(store.sources().first(), clock.now());
}

INSTANTIATE_TEST_SUITE_P(Table, FeedMerge, ::testing::ValuesIn(mergeCases()),
                         [](const ::testing::TestParamInfo<MergeCase> &info) { return info.param.name; });

// Corrections change activity entries of a known source outside a post. They go by different
// rules: ids are not checked against the pattern, an unknown state skips that correction instead
// of refusing the whole list, and widgetsChanged is not raised.
TEST(FeedCorrections, MergeIntoTheSourceWithoutWidgetChanges)
{
    QTemporaryDir dir;
    FakeClock clock;
    // Needs a real path, since a store without one never has a save pending.
    FeedStore store(dir.filePath(QStringLiteral("feeds.json")), clock);
    QStringList calls;
    QObject::connect(&store, &FeedStore::widgetsChanged, [&] { calls.append(QStringLiteral("widgets")); });
    QObject::connect(&store, &FeedStore::feedChanged, [&](const FeedSource &source) { calls.append(QStringLiteral("feed:") + source.id); });
    ASSERT_EQ(store.apply(R"({"source":"s","items":[],"activity":{"id":"a","state":"working","label":"L","at":50}})"), FeedStore::PostResult::Accepted);
    // Six seconds pass the five-second wait, so the post is on disk and a pending save seen later
    // must come from the corrections.
    clock.advance(6s);
    ASSERT_FALSE(store.savePending());
    calls.clear();

    // An empty list, and below it a list for an unknown source, end without a signal or a save.
    // The second does not create the source either.
    store.apply(QList<FeedStore::Correction>{}, QStringLiteral("s"));
    store.apply(QList<FeedStore::Correction>{{QStringLiteral("a"), QStringLiteral("idle"), std::nullopt, 600}}, QStringLiteral("unknown"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(store.savePending());

    // The last number is the ttl, and it gets the same limits as in a post: 0 is raised to 1, and
    // 900 is lowered to 60 for an ended entry. The third correction has an unknown state and is
    // skipped, so two entries remain.
    store.apply(QList<FeedStore::Correction>{{QStringLiteral("a"), QStringLiteral("waiting"), std::nullopt, 0},
                                             {QStringLiteral("not a pattern!"), QStringLiteral("ended"), QStringLiteral("x"), 900},
                                             {QStringLiteral("b"), QStringLiteral("sleeping"), std::nullopt, 10}},
                QStringLiteral("s"));
    EXPECT_EQ(calls, QStringList{"feed:s"});
    EXPECT_TRUE(store.savePending());
    const FeedSource &source = store.sources().first();
    ASSERT_EQ(source.activity->size(), 2);
    EXPECT_EQ(source.activity->at(0).state, "waiting");
    // No label was given, so the one from the post stays.
    EXPECT_EQ(source.activity->at(0).label, "L");
    EXPECT_EQ(source.activity->at(0).ttl, 1.0);
    // The post had set 50. The correction brings no "at" of its own and clears the old value
    // instead of keeping it.
    EXPECT_FALSE(source.activity->at(0).at.has_value());
    EXPECT_EQ(source.activity->at(1).id, "not a pattern!");
    EXPECT_EQ(source.activity->at(1).ttl, 60.0);

    clock.advance(6s);
    ASSERT_FALSE(store.savePending()) << "the merge above has been saved";
    calls.clear();
    // The state is unknown, so nothing is merged, but the list is not empty and the source exists.
    // That is enough to get past the early exit tested above.
    store.apply(QList<FeedStore::Correction>{{QStringLiteral("c"), QStringLiteral("busy"), std::nullopt, 10}}, QStringLiteral("s"));
    EXPECT_EQ(calls, QStringList{"feed:s"}) << "all skipped still reports the source";
    EXPECT_TRUE(store.savePending()) << "all skipped still schedules a save";
}

// ---------------------------------------------------------------- groups and keys

class FeedGroups : public ::testing::Test {
protected:
    // Posts one source with items i0, i1 and so on. Their labels start with the source's name, as
    // in two0, and the group takes that name as its title, so a test can tell which source a
    // result came from. Item ids are the same across sources.
    void post(const std::string &source, const std::string &group, int itemCount, bool compare = false,
              const char *activityState = nullptr)
    {
        std::string list;
        for (int i = 0; i < itemCount; ++i) {
            // The compare mark goes on the first item only; one is enough to make the source count
            // for comparison.
            list += std::string(i ? "," : "") + R"({"id":"i)" + std::to_string(i) + R"(","kind":"percent","label":")" + source
                    + std::to_string(i) + R"(","value":1)" + (compare && i == 0 ? R"(,"compare":true)" : "") + "}";
        }
        std::string body = R"({"source":")" + source + R"(",)";
        // An empty group leaves the member out, which puts the source in no group.
        if (!group.empty())
            body += R"("group":{"id":")" + group + R"(","title":")" + source + R"("},)";
        // The ttl of 1 s lets a test outlive the activity with a small step of the clock.
        if (activityState)
            body += R"("activity":{"id":"a","state":")" + std::string(activityState) + R"(","ttl":1},)";
        body += R"("items":[)" + list + "]}";
        ASSERT_EQ(m_store.apply(test::bytes(body)), FeedStore::PostResult::Accepted) << body;
    }

    // Must stay above the store: members are built in this order and destroyed in reverse, so the
    // clock is there for as long as the store that was given it.
    FakeClock m_clock;
    FeedStore m_store{std::nullopt, m_clock};
};

TEST_F(FeedGroups, ItemsOfAGroupLeadWithTheLargestSource)
{
    // Sources one and two use the same item ids, i0 to i2 and i0 to i4. The result holds each id
    // once, with the labels of the larger source although it was posted second.
    post("one", "claude-code", 3);
    post("two", "claude-code", 5);
    // Larger than both, but in another group, so it must not affect the result.
    post("three", "other", 7);
    QStringList labels;
    for (const FeedItem &item : m_store.items(QStringLiteral("claude-code")))
        labels.append(item.label);
    EXPECT_EQ(labels, QStringList({"two0", "two1", "two2", "two3", "two4"}));
    // With four items in both sources, size cannot decide, and the source posted first wins.
    post("p", "tie", 4);
    post("q", "tie", 4);
    labels.clear();
    for (const FeedItem &item : m_store.items(QStringLiteral("tie")))
        labels.append(item.label);
    EXPECT_EQ(labels, QStringList({"p0", "p1", "p2", "p3"})) << "on a tie the first source leads";
    EXPECT_TRUE(m_store.items(QStringLiteral("none")).isEmpty());
}

// Widget keys are worked out from what the store holds: a key for each item, one for comparison
// across sources, one for each group with items and one for each group with activities.
TEST_F(FeedGroups, WidgetKeysFollowItemsCompareAndSessions)
{
    post("one", "g", 1, true);
    EXPECT_EQ(m_store.widgetIDs(), QStringList({"feed:one:i0", "group:g"})) << "one source with compare is not enough";
    // The second source with a compare item, in no group. Comparison looks across the whole store,
    // so the key appears now.
    post("two", "", 2, true);
    post("three", "h", 0, false, "working");
    m_clock.advance(std::chrono::hours(3)); // the activity is long dead: sessions stay
    // The order is part of the result: items in source order, then comparison, groups and
    // sessions. There is no group:h because that source has no items.
    EXPECT_EQ(m_store.widgetIDs(),
              QStringList({"feed:one:i0", "feed:two:i0", "feed:two:i1", "feed-compare", "group:g", "sessions:h"}));
    // For one group the list has its items and the comparison key, but not the group's own key.
    // The next line shows that a group without compare items gets the comparison key too, while an
    // unknown group gets nothing.
    EXPECT_EQ(m_store.widgetIDs(QStringLiteral("g")), QStringList({"feed:one:i0", "feed-compare"}));
    EXPECT_EQ(m_store.widgetIDs(QStringLiteral("h")), QStringList({"feed-compare", "sessions:h"}));
    EXPECT_EQ(m_store.widgetIDs(QStringLiteral("none")), QStringList());
    EXPECT_TRUE(m_store.hasSessions(QStringLiteral("h")));
    EXPECT_FALSE(m_store.hasItems(QStringLiteral("h")));
}

TEST_F(FeedGroups, GroupsAreListedOnceWithTheFirstTitle)
{
    // Sources a, b and d share group g but send different titles for it, their own names. The
    // title of a shows that the first source decides.
    post("a", "g", 1);
    post("b", "g", 1);
    post("c", "k", 1);
    post("d", "g", 1);
    const QList<FeedGroup> groups = m_store.groups();
    ASSERT_EQ(groups.size(), 2);
    // Groups appear in the order of their first source, so the later post by d does not move g
    // behind k.
    EXPECT_EQ(groups.at(0).id, "g");
    EXPECT_EQ(groups.at(0).title, "a");
    EXPECT_EQ(groups.at(1).id, "k");
    EXPECT_EQ(m_store.sources(QStringLiteral("g")).size(), 3);
    const QList<FeedInfo> infos = m_store.infos();
    ASSERT_EQ(infos.size(), 4);
    // infos() has one entry per source in the order of posting, unlike groups(), which joins them.
    EXPECT_EQ(infos.at(2).id, "c");
    EXPECT_EQ(infos.at(2).group, "k");
    EXPECT_FALSE(m_store.info(QStringLiteral("zzz")));
}

TEST_F(FeedGroups, LastUpdateCoversItemsAndEveryActivity)
{
    // With no sources in the group there is no date to take, so a fixed date far in the past
    // stands in for it.
    EXPECT_EQ(m_store.lastUpdate(QStringLiteral("g")), distantPast());
    post("a", "g", 1);
    const QDateTime first = m_clock.now();
    m_clock.advance(10s);
    // This source has no items, so its date can come from nothing but the activity.
    post("b", "g", 0, false, "working");
    const QDateTime second = m_clock.now();
    // The activity, with its ttl of 1 s, is dead after this step. Its receive time still counts in
    // the checks below.
    m_clock.advance(10s);
    // The later post by b changes the date of the group but not that of source a.
    EXPECT_EQ(m_store.sources().at(0).lastUpdate(), first);
    EXPECT_EQ(m_store.lastUpdate(QStringLiteral("g")), second);
    EXPECT_EQ(FeedSource{}.lastUpdate(), distantPast());
}

TEST_F(FeedGroups, RenameAndRemove)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feeds.json"));
    // A store of its own with a path, because the one in the fixture writes no file and this test
    // checks when saves happen.
    FeedStore store(path, m_clock);
    int widgets = 0;
    QObject::connect(&store, &FeedStore::widgetsChanged, [&] { ++widgets; });
    ASSERT_EQ(store.apply(R"({"source":"s","title":"Conta","items":[]})"), FeedStore::PostResult::Accepted);
    // The first post raised the signal as well, so the count starts again here.
    widgets = 0;

    struct RenameCase {
        const char *name;
        QString typed;
        std::optional<QString> customName;
        int widgetCalls;
    };
    // The order matters, as each case starts from the name the one before it left. The typed text
    // is cleaned like other feed text, so 70 characters become 60. Typing the source's own title
    // removes the custom name, and blank text means no name, which changes nothing in the last
    // case because there is none by then.
    const RenameCase cases[] = {
        {"a new name", QStringLiteral("  Trabalho "), QStringLiteral("Trabalho"), 1},
        {"the same name", QStringLiteral("Trabalho"), QStringLiteral("Trabalho"), 0},
        {"70 characters", QString(70, u'x'), QString(60, u'x'), 1},
        {"the title", QStringLiteral("Conta"), std::nullopt, 1},
        {"spaces while none", QStringLiteral("   "), std::nullopt, 0},
    };
    for (const RenameCase &c : cases) {
        // Removed before each rename, so that finding the file afterwards proves that this rename
        // wrote it.
        QFile::remove(path);
        widgets = 0;
        store.rename(QStringLiteral("s"), c.typed);
        EXPECT_EQ(store.sources().first().customName, c.customName) << c.name;
        EXPECT_EQ(widgets, c.widgetCalls) << c.name;
        // Saving and notifying go together: a rename that changes nothing does neither.
        EXPECT_EQ(QFile::exists(path), c.widgetCalls == 1) << c.name;
    }
    // The last case left no file behind, so its absence shows that renaming an unknown source
    // writes nothing.
    store.rename(QStringLiteral("unknown"), QStringLiteral("x"));
    EXPECT_FALSE(QFile::exists(path));

    store.rename(QStringLiteral("s"), QStringLiteral("Meu"));
    ASSERT_EQ(store.apply(R"({"source":"s","title":"Outro","items":[]})"), FeedStore::PostResult::Accepted);
    EXPECT_EQ(store.sources().first().customName, "Meu") << "posts never change the custom name";

    widgets = 0;
    store.remove(QStringLiteral("unknown"));
    EXPECT_EQ(widgets, 1) << "remove saves and notifies even when nothing matched";
    // The file is read right after this without advancing the clock, so the removal is saved at
    // once.
    store.remove(QStringLiteral("s"));
    EXPECT_TRUE(store.sources().isEmpty());
    EXPECT_EQ(test::readFile(path), QByteArray(R"({"sources":[]})"));
    ASSERT_EQ(store.apply(R"({"source":"s","items":[]})"), FeedStore::PostResult::Accepted);
    // The custom name went with the source. When the same id posts again it starts as a new
    // source, without the name Meu.
    EXPECT_FALSE(store.sources().first().customName.has_value());
}

TEST_F(FeedGroups, SourcesNotifyOnlyOnRealChange)
{
    // sourcesChanged follows the content of the list, whereas widgetsChanged also fires on a
    // remove that matches nothing, as the test above shows.
    QSignalSpy spy(&m_store, &FeedStore::sourcesChanged);
    post("a", "g", 1);
    EXPECT_EQ(spy.count(), 1);
    // The post had no title, so the title is the id a. Typing it asks for no custom name, which is
    // already the case, and the list stays equal.
    m_store.rename(QStringLiteral("a"), QStringLiteral("a"));
    m_store.remove(QStringLiteral("zzz"));
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
} // namespace brimtile
