// Feed post bodies against the post rules and limits: what each one gets and
// what the store keeps of it.
#include <gtest/gtest.h>

#include <QString>

#include "feeds/feedstore.h"
#include "feeds/feedtext.h"
#include "feedtesting.h"
#include "platform/fake/fakeclock.h"

namespace brimtile {
namespace {

using test::withoutDates;

// Joins whole byte strings, so a multi-byte unit such as family is never split. A count of zero or
// less gives an empty string.
std::string repeat(const std::string &unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// One row of the table behind the FeedPost tests. The stored text matters only for an accepted
// post: for other results the test returns before it parses this member, so refused rows leave it
// blank.
struct PostCase {
    std::string name;
    std::string body;
    FeedStore::PostResult result;
    // The stored source (dates left out) after an accepted post.
    std::string stored;
};

// Gives an items member, not a complete object: the caller writes the opening brace before it and
// the closing one after it. The extra text lands directly behind the value, so unless it is empty
// it has to start with a comma. With ,"compare":true the item ends in "value":10,"compare":true}.
std::string percentItems(const std::string &extra)
{
    return R"("items":[{"id":"a","kind":"percent","label":"A","value":10)" + extra + "}]";
}

// Three emoji of four bytes each, held together by two joiners of three bytes: 18 bytes in UTF-8
// and eight units in UTF-16. A limit that counted bytes or units would cut a label of these far
// too early, perhaps in the middle of one.
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // ZWJ family: one character
// Three bytes and two code points without a joiner, so it covers another way in which several code
// points form one character.
const std::string eAcute = "e\xCC\x81"; // e + combining acute: one character

// The rows separate two kinds of trouble. A wrong type, an unknown kind or state, a bad id or a
// missing required member refuses the whole post. Well-formed but unusable content costs just that
// part: an unknown icon is left out, a percent item without a value or with a blank label is
// dropped, and a group with a blank title counts as no group. Null counts as absent, which is fine
// for title but refuses the post for items.
std::vector<PostCase> postCases()
{
    using R = FeedStore::PostResult;
    // Some limits with their numbers. Source ids may have 32 characters and activity ids 64; one
    // more is refused, while a label of 61 is cut to 60. LabelCountsGraphemes sends 30 families
    // and 35 accented letters, 65 characters, and keeps 30 of both. TextFirstFourLinesCleaned
    // sends six lines: the first four are taken, then the blank one goes, so three remain and
    // "five" does not move up. Percent values are clamped to 0 to 100, so 140 is stored as 100 and
    // -3 as 0.
    return {
        {"MinimalBody", R"({"source":"s","items":[]})", R::Accepted, R"({"id":"s","title":"s","items":[]})"},
        {"UpperCaseSource", R"({"source":"Claude","items":[]})", R::Rejected, ""},
        {"MissingItems", R"({"source":"s"})", R::Rejected, ""},
        {"NullItems", R"({"source":"s","items":null})", R::Rejected, ""},
        {"SourceOf32", R"({"source":")" + repeat("a", 32) + R"(","items":[]})", R::Accepted,
         R"({"id":")" + repeat("a", 32) + R"(","title":")" + repeat("a", 32) + R"(","items":[]})"},
        {"SourceOf33", R"({"source":")" + repeat("a", 33) + R"(","items":[]})", R::Rejected, ""},
        {"SourceWithPunctuation", R"({"source":"me.work@home-2","items":[]})", R::Accepted,
         R"({"id":"me.work@home-2","title":"me.work@home-2","items":[]})"},
        {"SourceStartingWithDot", R"({"source":".me","items":[]})", R::Rejected, ""},
        {"SourceStartingWithHyphen", R"({"source":"-me","items":[]})", R::Rejected, ""},
        {"SourceWithSpace", R"({"source":"a b","items":[]})", R::Rejected, ""},
        {"SourceNotAString", R"({"source":7,"items":[]})", R::Rejected, ""},
        {"TopLevelArray", R"([{"source":"s","items":[]}])", R::Rejected, ""},
        {"NotJson", R"({"source":"s","items":[])", R::Rejected, ""},
        {"InvalidUtf8", "{\"source\":\"s\",\"title\":\"\xC3\x28\",\"items\":[]}", R::Rejected, ""},
        {"NullMembersAreAbsent", R"({"source":"s","title":null,"group":null,"activity":null,"items":[]})", R::Accepted,
         R"({"id":"s","title":"s","items":[]})"},
        {"UnknownMembersIgnored", R"({"source":"s","version":3,"items":[],"extra":{"x":1}})", R::Accepted,
         R"({"id":"s","title":"s","items":[]})"},
        {"TitleCleaned", R"({"source":"s","title":"  Claude Code \n","items":[]})", R::Accepted,
         R"({"id":"s","title":"Claude Code","items":[]})"},
        {"BlankTitleUsesId", R"({"source":"s","title":" \t ","items":[]})", R::Accepted,
         R"({"id":"s","title":"s","items":[]})"},
        {"KindCapitalised", R"({"source":"s","items":[{"id":"a","kind":"Percent","label":"A","value":1}]})", R::Rejected, ""},
        {"KindUnknown", R"({"source":"s","items":[{"id":"a","kind":"bar","label":"A","value":1}]})", R::Rejected, ""},
        {"ItemIdUpperCase", R"({"source":"s","items":[{"id":"A","kind":"percent","label":"A","value":1}]})", R::Rejected, ""},
        {"ItemIdOf33", R"({"source":"s","items":[{"id":")" + repeat("a", 33) + R"(","kind":"text","label":"A","lines":["x"]}]})",
         R::Rejected, ""},
        {"ItemWithoutLabel", R"({"source":"s","items":[{"id":"a","kind":"percent","value":1}]})", R::Rejected, ""},
        {"ValueAsString", R"({"source":"s","items":[{"id":"a","kind":"percent","label":"A","value":"50"}]})", R::Rejected, ""},
        {"CompareAsNumber", R"({"source":"s",)" + percentItems(R"(,"compare":1)") + "}", R::Rejected, ""},
        {"NullLine", R"({"source":"s","items":[{"id":"a","kind":"text","label":"A","lines":["x",null]}]})", R::Rejected, ""},
        {"ItemNotAnObject", R"({"source":"s","items":["a"]})", R::Rejected, ""},
        {"PercentWithoutValueDropped",
         R"({"source":"s","items":[{"id":"a","kind":"percent","label":"A"},{"id":"b","kind":"percent","label":"B","value":5}]})",
         R::Accepted, R"({"id":"s","title":"s","items":[{"id":"b","kind":"percent","label":"B","value":5.0}]})"},
        {"ValueClampedHigh", R"({"source":"s","items":[{"id":"a","kind":"percent","label":"A","value":140}]})", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":100.0}]})"},
        {"ValueClampedLow", R"({"source":"s","items":[{"id":"a","kind":"percent","label":"A","value":-3}]})", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":0.0}]})"},
        {"TextDropsValue", R"({"source":"s","items":[{"id":"a","kind":"text","label":"A","value":50,"lines":["x"]}]})",
         R::Accepted, R"({"id":"s","title":"s","items":[{"id":"a","kind":"text","label":"A","lines":["x"]}]})"},
        {"PercentDropsLines", R"({"source":"s",)" + percentItems(R"(,"lines":["x"],"until":1800000000.5)") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":10.0,"until":1800000000.5}]})"},
        {"TextFirstFourLinesCleaned",
         R"({"source":"s","items":[{"id":"a","kind":"text","label":"A","lines":["", "  two  ","three","four","five","six"]}]})",
         R::Accepted, R"({"id":"s","title":"s","items":[{"id":"a","kind":"text","label":"A","lines":["two","three","four"]}]})"},
        {"TextWithoutLinesDropped", R"({"source":"s","items":[{"id":"a","kind":"text","label":"A","lines":[" ",""]}]})",
         R::Accepted, R"({"id":"s","title":"s","items":[]})"},
        {"LabelOf61Cut", R"({"source":"s","items":[{"id":"a","kind":"percent","label":")" + repeat("x", 61) + R"(","value":1}]})",
         R::Accepted, R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":")" + repeat("x", 60) + R"(","value":1.0}]})"},
        {"LabelCountsGraphemes",
         R"({"source":"s","items":[{"id":"a","kind":"percent","label":")" + repeat(family, 30) + repeat(eAcute, 35) + R"(","value":1}]})",
         R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":")" + repeat(family, 30) + repeat(eAcute, 30) + R"(","value":1.0}]})"},
        {"BlankLabelDropsItem", R"({"source":"s","items":[{"id":"a","kind":"percent","label":"   ","value":1}]})", R::Accepted,
         R"({"id":"s","title":"s","items":[]})"},
        {"BlankShortAbsent", R"({"source":"s",)" + percentItems(R"(,"short":"  ")") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":10.0}]})"},
        {"ShortCleaned", R"({"source":"s",)" + percentItems(R"(,"short":" 5h ")") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","short":"5h","value":10.0}]})"},
        {"CompareFalseAbsent", R"({"source":"s",)" + percentItems(R"(,"compare":false)") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":10.0}]})"},
        {"CompareTrueKept", R"({"source":"s",)" + percentItems(R"(,"compare":true)") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":10.0,"compare":true}]})"},
        {"IconInCatalogue", R"({"source":"s",)" + percentItems(R"(,"icon":"bolt")") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","icon":"bolt","value":10.0}]})"},
        {"IconAliasMapped", R"({"source":"s",)" + percentItems(R"(,"icon":"lightning")") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","icon":"bolt","value":10.0}]})"},
        {"IconUpperCaseDropped", R"({"source":"s",)" + percentItems(R"(,"icon":"Bolt")") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":10.0}]})"},
        {"IconUnknownDropped", R"({"source":"s",)" + percentItems(R"(,"icon":"no-such-glyph-here")") + "}", R::Accepted,
         R"({"id":"s","title":"s","items":[{"id":"a","kind":"percent","label":"A","value":10.0}]})"},
        {"GroupKept", R"({"source":"s","group":{"id":"claude-code","title":" Claude Code ","icon":"lightning"},"items":[]})",
         R::Accepted, R"({"id":"s","title":"s","group":{"id":"claude-code","title":"Claude Code","icon":"bolt"},"items":[]})"},
        {"GroupBlankTitleIsNoGroup", R"({"source":"s","group":{"id":"g","title":"  "},"items":[]})", R::Accepted,
         R"({"id":"s","title":"s","items":[]})"},
        {"GroupWithoutTitle", R"({"source":"s","group":{"id":"g"},"items":[]})", R::Rejected, ""},
        {"GroupIdUpperCase", R"({"source":"s","group":{"id":"Claude","title":"C"},"items":[]})", R::Rejected, ""},
        {"GroupNotAnObject", R"({"source":"s","group":"g","items":[]})", R::Rejected, ""},
        {"ActivityKept", R"({"source":"s","activity":{"id":"Sess_1-a","state":"working","label":" Fixing ","ttl":900,"at":3},"items":[]})",
         R::Accepted,
         R"({"id":"s","title":"s","items":[],"activity":[{"id":"Sess_1-a","state":"working","ttl":900.0,"label":"Fixing","at":3.0}]})"},
        {"ActivityStateUnknown", R"({"source":"s","activity":{"id":"x","state":"running"},"items":[]})", R::Rejected, ""},
        {"ActivityIdOf64", R"({"source":"s","activity":{"id":")" + repeat("A", 64) + R"(","state":"idle"},"items":[]})",
         R::Accepted, R"({"id":"s","title":"s","items":[],"activity":[{"id":")" + repeat("A", 64) + R"(","state":"idle","ttl":86400.0}]})"},
        {"ActivityIdOf65", R"({"source":"s","activity":{"id":")" + repeat("A", 65) + R"(","state":"idle"},"items":[]})", R::Rejected, ""},
        {"ActivityTtlAsString", R"({"source":"s","activity":{"id":"x","state":"idle","ttl":"9"},"items":[]})", R::Rejected, ""},
        {"ActivityWithoutState", R"({"source":"s","activity":{"id":"x"},"items":[]})", R::Rejected, ""},
    };
}

// Holds no state of its own: the test body makes a new clock and store for each row, so rows
// cannot influence one another and may run in any order.
class FeedPost : public ::testing::TestWithParam<PostCase> {};

// A refused body must leave no trace, neither a source nor a signal. An accepted one must leave
// exactly one source and one feedChanged.
TEST_P(FeedPost, GetsItsResultAndStoresTheCleanedForm)
{
    const PostCase &c = GetParam();
    FakeClock clock;
    // Without a path the store works in memory, so no row writes a file.
    FeedStore store(std::nullopt, clock);
    int feeds = 0;
    // The connection has no receiver object, so the lambda runs directly inside the emit. The
    // count is therefore final as soon as apply returns, and no event loop has to run.
    QObject::connect(&store, &FeedStore::feedChanged, [&](const FeedSource &) { ++feeds; });

    EXPECT_EQ(store.apply(test::bytes(c.body)), c.result);
    // There is no stored form to compare after a refusal, so the test checks for leftovers and
    // ends here.
    if (c.result != FeedStore::PostResult::Accepted) {
        EXPECT_TRUE(store.sources().isEmpty());
        EXPECT_EQ(feeds, 0);
        return;
    }
    // Has to stop the test on failure, because first() below needs a list that is not empty.
    ASSERT_EQ(store.sources().size(), 1);
    EXPECT_EQ(feeds, 1);
    // Comparing parsed JSON rather than text keeps spacing out of the result. The dates are
    // removed since the rows cannot know them; the loop below checks the receive time of the items
    // instead.
    EXPECT_EQ(withoutDates(toStoredJson(store.sources().first())), Json::parse(c.stored));
    // The clock is not advanced in this test, so the receive time must equal now exactly. For rows
    // that store no items the loop has nothing to check.
    for (const FeedItem &item : store.sources().first().items)
        EXPECT_EQ(item.receivedAt, clock.now());
}

// Uses the row's name in place of its index in the test name. googletest accepts only letters,
// digits and underscores there and needs the names to be unique, so a new row has to follow both
// rules.
INSTANTIATE_TEST_SUITE_P(Table, FeedPost, ::testing::ValuesIn(postCases()),
                         [](const ::testing::TestParamInfo<PostCase> &info) { return info.param.name; });

// Shows the order of the checks in apply: the body is validated first and the source limit comes
// after. A full store therefore still answers Rejected to a bad body and keeps TooManySources for
// a valid one with a new id.
TEST(FeedPostLimits, NinthSourceIsRefusedOnlyWhenValid)
{
    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    // Fills the store exactly to its limit with s0, s1 and so on. A failure here has to end the
    // test, since the checks below mean nothing unless the store is full.
    for (int i = 0; i < kMaxFeedSources; ++i) {
        const std::string body = R"({"source":"s)" + std::to_string(i) + R"(","items":[]})";
        ASSERT_EQ(store.apply(test::bytes(body)), FeedStore::PostResult::Accepted) << i;
    }
    EXPECT_EQ(store.apply(R"({"source":"ninth","items":[]})"), FeedStore::PostResult::TooManySources);
    // The capital letter makes the id invalid; the next body has a valid id but lacks items. Both
    // would be new sources too, so they prove that validity decides first.
    EXPECT_EQ(store.apply(R"({"source":"Ninth","items":[]})"), FeedStore::PostResult::Rejected);
    EXPECT_EQ(store.apply(R"({"source":"ninth"})"), FeedStore::PostResult::Rejected);
    // A known id adds no source, so the limit does not apply to it and the post is merged as
    // usual.
    EXPECT_EQ(store.apply(R"({"source":"s3","title":"Again","items":[]})"), FeedStore::PostResult::Accepted);
    EXPECT_EQ(store.sources().size(), kMaxFeedSources);
    // The fourth source posted is still at index 3: an update changes a source where it stands and
    // does not move it to the end.
    EXPECT_EQ(store.sources().at(3).title, QStringLiteral("Again"));
}

TEST(FeedPostLimits, AFailingItemRefusesTheWholePostAndChangesNothing)
{
    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    ASSERT_EQ(store.apply(R"({"source":"s","items":[{"id":"a","kind":"percent","label":"A","value":1}]})"),
              FeedStore::PostResult::Accepted);
    // A copy, since auto drops a reference; it keeps the state from before the second post
    // whatever apply does to the store.
    const auto before = store.sources();
    // The new title and the first item are valid and would change label and value, but the second
    // item has an unknown kind. If apply merged while it was still checking, the title T or the
    // value 2 would be left behind.
    EXPECT_EQ(store.apply(R"({"source":"s","title":"T","items":[{"id":"a","kind":"percent","label":"B","value":2},{"id":"b","kind":"bar","label":"B"}]})"),
              FeedStore::PostResult::Rejected);
    EXPECT_EQ(store.sources(), before);
}

// One input for cleanFeedText. No value in cleaned means that nothing was left after trimming,
// which is a different answer from an empty text.
struct TextCase {
    const char *name;
    QString input;
    std::optional<QString> cleaned;
};

TEST(FeedText, CleaningTrimsUnicodeSpaceAndCountsCharacters)
{
    // Hides the std::string of the same name above, because cleanFeedText takes a QString.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Two code points that form one character, four units in UTF-16. In a run of flags the pairs
    // have to be counted from the start, or the cut would fall inside one.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7");
    // The limit is 60 characters as a reader sees them. 61 flags are 244 UTF-16 units and are cut
    // to 240, which is 60 flags. For CRLF, "a\r\nb" counts as three characters because the line
    // break is one, so 21 repeats make 63 and the cut leaves 20 repeats. Inside the text white
    // space stays as it is; trimming touches just the ends.
    const TextCase cases[] = {
        {"plain", QStringLiteral("Uso"), QStringLiteral("Uso")},
        {"spaces and line breaks", QStringLiteral(" \t\r\n Uso \u0085\u00A0\u2003\u3000\u2028"), QStringLiteral("Uso")},
        {"only white space", QStringLiteral(" \n\t\u00A0"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"inner space kept", QStringLiteral("a  b"), QStringLiteral("a  b")},
        {"60 flags kept", flag.repeated(60), flag.repeated(60)},
        {"61 flags cut", flag.repeated(61), flag.repeated(60)},
        {"families cut", family.repeated(70), family.repeated(60)},
        {"CRLF is one", QStringLiteral("a\r\nb").repeated(21), QStringLiteral("a\r\nb").repeated(20)},
    };
    // EXPECT lets the remaining cases run after a failure, and the streamed name tells which one
    // failed.
    for (const TextCase &c : cases)
        EXPECT_EQ(cleanFeedText(c.input), c.cleaned) << c.name;
}

} // namespace
} // namespace brimtile
