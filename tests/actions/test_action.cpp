/*
 * Checks how actions and their kinds are read from JSON and written back, and the fixed tables of
 * names, titles and confirmations beside them. Two parameterized suites take rows of JSON text:
 * the first decodes, encodes and compares byte for byte, the second wants an Invalid error. The
 * single tests after them cover icons, required members, optional bodies, bookmark bytes, case
 * names and translations. A row's name becomes part of the test's name, so it must be unique in
 * its table and hold only letters, digits and underscores. The last test installs a translator,
 * which needs a QCoreApplication to exist.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "actions/action.h"
#include "base/resources.h"
#include "base/translations.h"

namespace brimtile {
namespace {

// Comparing the text rather than the Json value makes the order of the keys and the escaping of
// slashes part of what the tests check.
std::string encoded(const Json &j)
{
    return encodeJson(j);
}

// Kind objects that read and write back byte for byte.
struct KindCase {
    const char *name;
    // Must be in the encoder's own form, because the test compares bytes: no spaces, keys in the
    // order the encoder writes them, and slashes as \/.
    const char *json;
    Action::Kind::Case expected;
};

class KindRoundTrip : public ::testing::TestWithParam<KindCase> {};

// Goes from text to value to text, then decodes the encoder's output once more, so a loss that
// does not show in the text would still show when the two values are compared.
TEST_P(KindRoundTrip, ReadsAndWritesBackIdentically)
{
    const KindCase &c = GetParam();
    const auto parsed = parseJson(std::string_view(c.json));
    // ASSERT and not EXPECT, since the next line dereferences the result.
    ASSERT_TRUE(parsed);
    const auto kind = decodeKind(*parsed);
    ASSERT_TRUE(kind) << kind.error().message.toStdString();
    EXPECT_EQ(kind->kind(), c.expected);
    EXPECT_EQ(encoded(encodeKind(*kind)), c.json);
    const auto again = decodeKind(encodeKind(*kind));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *kind);
}

// The edge rows matter most. shortcutMax holds the largest 16-bit and 64-bit unsigned numbers,
// 65535 and 18446744073709551615, so modifiers must not pass through a signed or floating-point
// type. monitorInputNegative shows that -1 and 70000 are kept as they are, with no range check on
// inputs. The two webhook rows keep a missing body apart from an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, KindRoundTrip,
    ::testing::Values(
        KindCase{"openApp", R"({"openApp":{"bundleID":"com.apple.calculator"}})", Action::Kind::Case::openApp},
        KindCase{"openURL", R"({"openURL":{"_0":"https:\/\/www.youtube.com\/"}})", Action::Kind::Case::openURL},
        KindCase{"copyText", R"({"copyText":{"_0":"olá\nmundo"}})", Action::Kind::Case::copyText},
        KindCase{"webhookNoBody", R"({"webhook":{"url":"https:\/\/h.example\/x","method":"GET"}})", Action::Kind::Case::webhook},
        KindCase{"webhookEmptyBody", R"({"webhook":{"url":"http:\/\/h","method":"POST","body":""}})", Action::Kind::Case::webhook},
        KindCase{"openFile", R"({"openFile":{"bookmark":"L2hvbWUvdS9hLnR4dA==","name":"a.txt"}})", Action::Kind::Case::openFile},
        KindCase{"keepAwake", R"({"keepAwake":{}})", Action::Kind::Case::keepAwake},
        KindCase{"shortcut", R"({"shortcut":{"keyCode":53,"modifiers":131072,"display":"⇧⎋"}})", Action::Kind::Case::shortcut},
        KindCase{"shortcutMax", R"({"shortcut":{"keyCode":65535,"modifiers":18446744073709551615,"display":""}})", Action::Kind::Case::shortcut},
        KindCase{"media", R"({"media":{"_0":"playPause"}})", Action::Kind::Case::media},
        KindCase{"power", R"({"power":{"_0":"sleep"}})", Action::Kind::Case::power},
        KindCase{"monitorInput", R"({"monitorInput":{"first":15,"second":18}})", Action::Kind::Case::monitorInput},
        KindCase{"monitorInputNegative", R"({"monitorInput":{"first":-1,"second":70000}})", Action::Kind::Case::monitorInput}),
    [](const auto &info) { return std::string(info.param.name); });

// Kind objects that must not read, with what the error says when it matters.
struct BadKindCase {
    const char *name;
    const char *json;
    // When given, the whole message must be equal, not just contain this text.
    const char *error; // nullptr: any description
};

class KindRejected : public ::testing::TestWithParam<BadKindCase> {};

// The row's text has to be valid JSON, so that the refusal comes from decodeKind and not from the
// parser. Even where the wording is left open, the error must be of kind Invalid and must not be
// empty.
TEST_P(KindRejected, FailsToDecode)
{
    const BadKindCase &c = GetParam();
    const auto parsed = parseJson(std::string_view(c.json));
    ASSERT_TRUE(parsed);
    const auto kind = decodeKind(*parsed);
    ASSERT_FALSE(kind);
    EXPECT_EQ(kind.error().kind, Error::Kind::Invalid);
    const std::string error = kind.error().message.toStdString();
    EXPECT_FALSE(error.empty());
    if (c.error) {
        EXPECT_EQ(error, c.error);
    }
}

// No known case and two known cases give the same message, so a kind needs exactly one. The number
// rows sit just outside the limits: 65536 is one above the largest key code, and -1 one below the
// smallest. "QQ" is refused for its missing padding, while the padded "QQ==" in missingName is
// good, which leaves the absent name as the only reason to fail there.
INSTANTIATE_TEST_SUITE_P(
    Cases, KindRejected,
    ::testing::Values(
        BadKindCase{"keepAwakeNotObject", R"({"keepAwake":true})", nullptr},
        BadKindCase{"twoCases", R"({"media":{"_0":"mute"},"power":{"_0":"sleep"}})", kInvalidKindKeysMessage},
        BadKindCase{"unknownCase", R"({"lamp":{}})", kInvalidKindKeysMessage},
        BadKindCase{"empty", R"({})", kInvalidKindKeysMessage},
        BadKindCase{"keyCodeTooBig", R"({"shortcut":{"keyCode":65536,"modifiers":0,"display":""}})", nullptr},
        BadKindCase{"keyCodeNegative", R"({"shortcut":{"keyCode":-1,"modifiers":0,"display":""}})", nullptr},
        BadKindCase{"modifiersNegative", R"({"shortcut":{"keyCode":1,"modifiers":-5,"display":""}})", nullptr},
        BadKindCase{"keyCodeBool", R"({"shortcut":{"keyCode":true,"modifiers":0,"display":""}})", nullptr},
        BadKindCase{"keyCodeFraction", R"({"shortcut":{"keyCode":1.5,"modifiers":0,"display":""}})", nullptr},
        BadKindCase{"badBase64", R"({"openFile":{"bookmark":"!!!!","name":"a"}})", nullptr},
        BadKindCase{"unpaddedBase64", R"({"openFile":{"bookmark":"QQ","name":"a"}})", nullptr},
        BadKindCase{"missingName", R"({"openFile":{"bookmark":"QQ==" }})", nullptr},
        BadKindCase{"missingMethod", R"({"webhook":{"url":"http:\/\/h"}})", nullptr},
        BadKindCase{"bodyNotString", R"({"webhook":{"url":"http:\/\/h","method":"POST","body":3}})", nullptr},
        BadKindCase{"missingPayload", R"({"media":{}})", nullptr},
        BadKindCase{"payloadWrongType", R"({"openApp":{"bundleID":7}})", nullptr},
        BadKindCase{"monitorFraction", R"({"monitorInput":{"first":1.5,"second":2}})", nullptr},
        BadKindCase{"notObject", R"([{"keepAwake":{}}])", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Extra keys are tolerated at both levels: "x" inside the payload and "note" beside the case. Only
// names of cases count towards the limit of one, which is why this reads while the twoCases row
// above is refused.
TEST(ActionJson, IgnoresUnknownKeysBesideTheCase)
{
    const auto kind = decodeKind(*parseJson(std::string_view(R"({"media":{"_0":"mute","x":1},"note":1})")));
    ASSERT_TRUE(kind);
    // Checks that the kind holds a Media before the next line reads through the result.
    ASSERT_TRUE(kind->get<Action::Kind::Media>());
    EXPECT_EQ(kind->get<Action::Kind::Media>()->value, QStringLiteral("mute"));
}

TEST(ActionJson, ActionExampleRoundTrips)
{
    // Written in the encoder's member order (id, label, icon, color, kind), since the last check
    // compares the encoded action with this very text.
    const std::string text =
        R"({"id":"notes","label":"Notas","icon":{"glyph":"sticky_note_2"},"color":"yellow","kind":{"openApp":{"bundleID":"com.apple.Notes"}}})";
    const auto action = decodeAction(*parseJson(std::string_view(text)));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->id, QStringLiteral("notes"));
    EXPECT_EQ(action->label, QStringLiteral("Notas"));
    EXPECT_EQ(action->icon, Action::Icon::withGlyph(QStringLiteral("sticky_note_2")));
    EXPECT_EQ(action->color, QStringLiteral("yellow"));
    EXPECT_EQ(action->kind, Action::Kind::openApp(QStringLiteral("com.apple.Notes")));
    EXPECT_EQ(encoded(encodeAction(*action)), text);
}

// An icon may have a glyph, an emoji, both or neither. Each row is decoded and then encoded again,
// so the text also fixes that the glyph is written before the emoji and that an absent member is
// left out instead of written as null.
TEST(ActionJson, IconMembersAreOptionalAndOrdered)
{
    struct Case {
        const char *json;
        std::optional<QString> glyph;
        std::optional<QString> emoji;
    };
    // The last row keeps an empty glyph as a present value. QString() serves as its expected value
    // because Qt compares a null string and an empty one as equal; only the optional around it
    // tells present from absent.
    const Case cases[] = {
        {R"({})", std::nullopt, std::nullopt},
        {R"({"glyph":"bolt"})", QStringLiteral("bolt"), std::nullopt},
        {R"({"emoji":"☕️"})", std::nullopt, QStringLiteral("☕️")},
        {R"({"glyph":"bolt","emoji":"🚀"})", QStringLiteral("bolt"), QStringLiteral("🚀")},
        {R"({"glyph":""})", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto icon = decodeIcon(*parseJson(std::string_view(c.json)));
        ASSERT_TRUE(icon) << c.json;
        EXPECT_EQ(icon->glyph, c.glyph) << c.json;
        EXPECT_EQ(icon->emoji, c.emoji) << c.json;
        EXPECT_EQ(encoded(encodeIcon(*icon)), c.json);
    }
    // The same distinction in the comparison operator: no glyph at all is not equal to an empty
    // glyph.
    EXPECT_FALSE(Action::Icon{} == Action::Icon::withGlyph(QString()));
}

TEST(ActionJson, EveryMemberOfAnActionIsRequired)
{
    const Json full = Json::parse(
        R"({"id":"a","label":"b","icon":{},"color":"red","kind":{"keepAwake":{}}})");
    // The full object has to decode first; otherwise the failures below could have another cause
    // than the one key taken out.
    ASSERT_TRUE(decodeAction(full));
    for (const char *key : {"id", "label", "icon", "color", "kind"}) {
        // A fresh copy for each key, so that exactly one member is missing at a time.
        Json partial = full;
        partial.erase(key);
        const auto action = decodeAction(partial);
        ASSERT_FALSE(action) << key;
        const std::string error = action.error().message.toStdString();
        // The message must name the missing member, so that whoever reads it knows what to add.
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
}

// The body is optional, and leaving out the argument is not the same as passing an empty string.
// The first form writes no "body" key, the second writes "body":"", and the two kinds compare as
// different.
TEST(ActionJson, WebhookBodyAbsentDiffersFromEmpty)
{
    const auto noBody = Action::Kind::webhook(QStringLiteral("http://h"), QStringLiteral("POST"));
    const auto emptyBody = Action::Kind::webhook(QStringLiteral("http://h"), QStringLiteral("POST"), QString());
    EXPECT_NE(noBody, emptyBody);
    EXPECT_EQ(encoded(encodeKind(noBody)).find("body"), std::string::npos);
    EXPECT_NE(encoded(encodeKind(emptyBody)).find(R"("body":"")"), std::string::npos);
}

TEST(ActionJson, BookmarkBytesRoundTripAsPaddedBase64)
{
    // The length is given because the first byte is zero: without it the constructor would stop
    // there and make an empty array. The five bytes also include 0xff, which is not valid UTF-8,
    // so treating the bookmark as text would damage it.
    const QByteArray bytes("\x00\x01\xff/x", 5);
    const auto kind = Action::Kind::openFile(bytes, QStringLiteral("x"));
    const Json j = encodeKind(kind);
    // Five bytes make eight base64 characters, the last one a padding sign, which the decoder
    // insists on (see the unpaddedBase64 row).
    EXPECT_EQ(j["openFile"]["bookmark"].get<std::string>(), bytes.toBase64().toStdString());
    const auto back = decodeKind(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get<Action::Kind::OpenFile>()->bookmark, bytes);
}

// The position in this list is the numeric value of the case. Inserting or moving a case therefore
// means changing the list at the same place, or the loop compares the wrong names.
TEST(ActionKind, CaseNamesFollowTheDeclaredOrder)
{
    const char *names[] = {"openApp", "openURL", "copyText", "webhook", "openFile",
                           "keepAwake", "shortcut", "media", "power", "monitorInput"};
    for (int i = 0; i < Action::Kind::kCaseCount; ++i) {
        const auto c = static_cast<Action::Kind::Case>(i);
        EXPECT_EQ(Action::Kind::caseName(c), QLatin1String(names[i]));
        EXPECT_EQ(Action::Kind::caseFromName(QString::fromLatin1(names[i])), c);
    }
    // Names are matched with regard to case: "keepAwake" is known, "KeepAwake" is not.
    EXPECT_FALSE(Action::Kind::caseFromName(u"KeepAwake"));
}

TEST(MediaAndPower, RawValuesTitlesAndConfirmations)
{
    const char *media[] = {"playPause", "next", "previous", "volumeUp", "volumeDown", "mute"};
    const char *mediaTitles[] = {"Tocar ou pausar", "Próxima", "Anterior", "Aumentar o volume", "Diminuir o volume",
                                 "Tirar e pôr o som"};
    // Stops the test here if the count changes, because the loop below indexes both arrays up to
    // 6.
    ASSERT_EQ(MediaControl::allCases().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const MediaControl m = MediaControl::allCases()[i];
        EXPECT_EQ(m.rawValue(), QLatin1String(media[i]));
        EXPECT_EQ(m.portugueseTitle(), QString::fromUtf8(mediaTitles[i]));
        EXPECT_EQ(MediaControl::fromRawValue(m.rawValue()), m);
        EXPECT_EQ(m.isMediaKey(), i < 3);
        // The first three controls have consecutive key types, 16 for playPause, 17 for next and
        // 18 for previous; the volume controls and mute have none and give -1.
        EXPECT_EQ(m.mediaKeyType(), i < 3 ? 16 + int(i) : -1);
    }
    EXPECT_FALSE(MediaControl::fromRawValue(u"PlayPause"));
    EXPECT_FALSE(PowerAction::fromRawValue(u"Sleep"));
    EXPECT_EQ(PowerAction::fromRawValue(u"shutdown"), PowerAction(PowerAction::shutdown));
    EXPECT_EQ(PowerAction(PowerAction::restart).portugueseConfirmation(),
              (PowerAction::Confirmation{QStringLiteral("Reiniciar o Mac?"),
                                         QStringLiteral("Os apps abertos podem pedir para salvar antes; se algum não deixar, o Mac não reinicia."),
                                         QStringLiteral("Reiniciar")}));
    // Every translation table holds the titles; the titles in use are the
    // entries of the installed translator's table.
    const TranslationTables tables(resourcesDir());
    // A local object on purpose: a QTranslator takes itself out of the application when it is
    // destroyed, so the English texts do not reach later tests.
    Translator english(QStringLiteral("en"), tables);
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    const auto *inUse = tables.table(english.language());
    ASSERT_TRUE(inUse);
    // In the order of PowerAction::allCases(), as the loop uses one index for both.
    const char *englishTitles[] = {"Sleep", "Restart", "Shut down"};
    for (std::size_t i = 0; i < PowerAction::allCases().size(); ++i) {
        const PowerAction p = PowerAction::allCases()[i];
        for (const QString &language : tables.languages())
            EXPECT_TRUE(tables.table(language)->contains(p.portugueseTitle())) << language.toStdString();
        // The fallback "(missing)" makes an absent entry fail the comparison; without it an empty
        // title could match an empty default.
        EXPECT_EQ(p.title(), inUse->value(p.portugueseTitle(), QStringLiteral("(missing)")));
        EXPECT_EQ(tables.lookup(p.portugueseTitle(), QStringLiteral("en")), QString::fromUtf8(englishTitles[i]));
    }
}

} // namespace
} // namespace brimtile
