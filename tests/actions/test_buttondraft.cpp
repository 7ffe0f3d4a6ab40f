/*
 * Checks how a button being edited turns into a stored Action and back. A table first pins which
 * problem is reported for a draft, and that action() yields a value exactly when there is none.
 * Later tests compare the built Action as a whole, rebuild drafts from actions, and call the link,
 * webhook and emoji normalizers directly, whose trimming and completion also show up in the built
 * actions. Many drafts come from draftOf, which takes a kind and, optionally, a lambda that edits
 * the draft. The tests share no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "actions/actionstore.h"
#include "actions/drafttesting.h"
#include "actions/buttondraft.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

using Problem = ButtonDraft::Problem;

using test::draftOf;

// A row whose problem is nullopt is a draft that must be accepted. The name ends up in the
// GoogleTest test name, so it has to be unique in the table and made of ASCII letters, digits or
// underscores.
struct ProblemCase {
    const char *name;
    ButtonDraft draft;
    std::optional<Problem> problem;
};

class DraftProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(DraftProblem, FirstProblemFound)
{
    const ProblemCase &c = GetParam();
    EXPECT_EQ(c.draft.problem(), c.problem);
    // A good draft still has a code: 10 means no problem, and otherwise the code is the
    // enumerator's own number. No Problem enumerator may therefore take the value 10.
    EXPECT_EQ(c.draft.problemCode(), c.problem ? int(*c.problem) : 10);
    // problem() and action() have to agree, so a draft reported as good can always be built and a
    // bad one never produces an Action. The id plays no part in the verdict.
    EXPECT_EQ(c.draft.action(QStringLiteral("abcd1234")).has_value(), !c.problem);
}

using K = ButtonDraft::Kind;
// The longest label that is accepted; the label41 row adds one letter to it and gets longLabel.
const QString k40 = QString(40, QLatin1Char('a'));

// Label length is counted in visible characters after trimming, not in UTF-16 units: 39 letters
// plus the family emoji is 40 characters but 47 units, and 38 letters plus two flags is 40
// characters but 46 units. Rows with two faults fix the order of the checks: label length, then
// emoji, then the fields of the kind. An unknown glyph name is accepted. Key code 0 counts as a
// recorded shortcut, and a single space counts as text, although a label of white space is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, DraftProblem,
    ::testing::Values(
        ProblemCase{"emptyLabel", draftOf(K::keepAwake, [](auto &d) { d.label = QString(); }), Problem::emptyLabel},
        ProblemCase{"spacesLabel", draftOf(K::keepAwake, [](auto &d) { d.label = QStringLiteral(" \n\t "); }), Problem::emptyLabel},
        ProblemCase{"label40", draftOf(K::keepAwake, [](auto &d) { d.label = k40; }), std::nullopt},
        ProblemCase{"label41", draftOf(K::keepAwake, [](auto &d) { d.label = k40 + QLatin1Char('b'); }), Problem::longLabel},
        ProblemCase{"label40Emoji", draftOf(K::keepAwake, [](auto &d) { d.label = QString(39, QLatin1Char('a')) + QStringLiteral("👨‍👩‍👧"); }), std::nullopt},
        ProblemCase{"label40Flags", draftOf(K::keepAwake, [](auto &d) { d.label = QString(38, QLatin1Char('a')) + QStringLiteral("🇧🇷🇵🇹"); }), std::nullopt},
        ProblemCase{"label40Padded", draftOf(K::keepAwake, [](auto &d) { d.label = QStringLiteral("  ") + k40 + QStringLiteral("  "); }), std::nullopt},
        ProblemCase{"longBeforeEmoji", draftOf(K::keepAwake, [](auto &d) { d.label = k40 + QLatin1Char('b'); d.usesEmoji = true; }), Problem::longLabel},
        ProblemCase{"badEmojiLetter", draftOf(K::keepAwake, [](auto &d) { d.usesEmoji = true; d.emoji = QStringLiteral("a🚀"); }), Problem::badEmoji},
        ProblemCase{"badEmojiDigit", draftOf(K::keepAwake, [](auto &d) { d.usesEmoji = true; d.emoji = QStringLiteral("1"); }), Problem::badEmoji},
        ProblemCase{"badEmojiEmpty", draftOf(K::keepAwake, [](auto &d) { d.usesEmoji = true; }), Problem::badEmoji},
        ProblemCase{"emojiWithText", draftOf(K::keepAwake, [](auto &d) { d.usesEmoji = true; d.emoji = QStringLiteral(" 🚀 go"); }), std::nullopt},
        ProblemCase{"emojiBeforeApp", draftOf(K::app, [](auto &d) { d.usesEmoji = true; }), Problem::badEmoji},
        ProblemCase{"glyphNotChecked", draftOf(K::keepAwake, [](auto &d) { d.glyph = QStringLiteral("no such glyph"); }), std::nullopt},
        ProblemCase{"noApp", draftOf(K::app), Problem::noApp},
        ProblemCase{"app", draftOf(K::app, [](auto &d) { d.bundleID = QStringLiteral("org.gnome.Calculator"); }), std::nullopt},
        ProblemCase{"badLink", draftOf(K::link, [](auto &d) { d.link = QStringLiteral("palavra"); }), Problem::badLink},
        ProblemCase{"link", draftOf(K::link, [](auto &d) { d.link = QStringLiteral("example.com"); }), std::nullopt},
        ProblemCase{"noText", draftOf(K::text), Problem::noText},
        ProblemCase{"spaceText", draftOf(K::text, [](auto &d) { d.text = QStringLiteral(" "); }), std::nullopt},
        ProblemCase{"badWebhook", draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("ftp://h/x"); }), Problem::badWebhookURL},
        ProblemCase{"webhook", draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("http://h/x"); }), std::nullopt},
        ProblemCase{"noFile", draftOf(K::file), Problem::noFile},
        ProblemCase{"file", draftOf(K::file, [](auto &d) { d.bookmark = QByteArray("/tmp/x"); }), std::nullopt},
        ProblemCase{"noShortcut", draftOf(K::shortcut), Problem::noShortcut},
        ProblemCase{"shortcutZero", draftOf(K::shortcut, [](auto &d) { d.keyCode = 0; }), std::nullopt},
        ProblemCase{"sameInputs", draftOf(K::monitor, [](auto &d) { d.secondInput = d.firstInput; }), Problem::sameInputs},
        ProblemCase{"monitor", draftOf(K::monitor), std::nullopt},
        ProblemCase{"media", draftOf(K::media), std::nullopt},
        ProblemCase{"power", draftOf(K::power), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ButtonDraft, DefaultsAndKindTable)
{
    // These defaults matter to other tests here: rows that leave the glyph or the method alone
    // expect web_asset and POST, and the monitor row passes because inputs 15 and 18 differ.
    const ButtonDraft d;
    EXPECT_EQ(d.glyph, QStringLiteral("web_asset"));
    EXPECT_EQ(d.color, QStringLiteral("blue"));
    EXPECT_EQ(d.method, QStringLiteral("POST"));
    EXPECT_EQ(d.kind, K::app);
    EXPECT_EQ(d.firstInput, 15);
    EXPECT_EQ(d.secondInput, 18);
    EXPECT_EQ(d.media, MediaControl(MediaControl::playPause));
    EXPECT_EQ(d.power, PowerAction(PowerAction::sleep));
    // Same order as allKinds(), since the loop pairs the two by index. These strings are also the
    // raw values, so changing one breaks the lookup in both directions.
    const char *names[] = {"app", "link", "text", "webhook", "file", "shortcut", "media", "power", "monitor", "keepAwake"};
    for (std::size_t i = 0; i < 10; ++i) {
        const K kind = ButtonDraft::allKinds()[i];
        EXPECT_EQ(ButtonDraft::rawValue(kind), QLatin1String(names[i]));
        EXPECT_EQ(ButtonDraft::kindFromRawValue(QString::fromLatin1(names[i])), kind);
        // Draft kinds and Action cases are numbered differently. The first five match, keepAwake
        // (9) maps to case 5, and the four kinds from shortcut to monitor move up by one, so media
        // at index 6 becomes case 7.
        EXPECT_EQ(int(ButtonDraft::actionCase(kind)), int(i < 5 ? i : (i == 9 ? 5 : i + 1)) ) << names[i];
        // Going to the Action case and back must return the same kind, which holds only while no
        // two kinds share a case.
        EXPECT_EQ(ButtonDraft::draftKind(ButtonDraft::actionCase(kind)), kind);
    }
    // The lookup is case-sensitive: "app" is a kind, "App" is not.
    EXPECT_FALSE(ButtonDraft::kindFromRawValue(u"App"));
}

TEST(ButtonDraft, ActionFromDraft)
{
    using AK = Action::Kind;
    // Holds just the parts of the expected Action that differ between rows; the id, title and
    // colour are the same for all rows and are set in the loop.
    struct Case {
        const char *name;
        ButtonDraft draft;
        Action::Icon icon;
        AK kind;
    };
    // A GET webhook drops its body, and a POST with an empty body is the same as one built without
    // a body. Web addresses are trimmed but keep the case of their scheme, while copied text keeps
    // its spaces and line break. From "🚀 go" only the rocket is stored. A digit followed by U+FE0F
    // is a valid emoji icon, with or without the keycap mark U+20E3. The file row sets isFolder,
    // yet the expected action is built from the bookmark and the file name alone.
    const Case cases[] = {
        {"getDropsBody", draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("  HTTPS://h.example/x "); d.method = QStringLiteral("GET"); d.body = QStringLiteral("b"); }),
         Action::Icon::withGlyph(QStringLiteral("web_asset")), AK::webhook(QStringLiteral("HTTPS://h.example/x"), QStringLiteral("GET"))},
        {"postEmptyBody", draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("http://h"); }),
         Action::Icon::withGlyph(QStringLiteral("web_asset")), AK::webhook(QStringLiteral("http://h"), QStringLiteral("POST"))},
        {"postBody", draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("http://h"); d.body = QStringLiteral("{}"); }),
         Action::Icon::withGlyph(QStringLiteral("web_asset")), AK::webhook(QStringLiteral("http://h"), QStringLiteral("POST"), QStringLiteral("{}"))},
        {"emojiOnly", draftOf(K::link, [](auto &d) { d.usesEmoji = true; d.emoji = QStringLiteral("🚀 go"); d.link = QStringLiteral("example.com/a"); }),
         Action::Icon::withEmoji(QStringLiteral("🚀")), AK::openURL(QStringLiteral("https://example.com/a"))},
        {"keycap", draftOf(K::media, [](auto &d) { d.usesEmoji = true; d.emoji = QStringLiteral("1\uFE0F\u20E3"); d.media = MediaControl::mute; }),
         Action::Icon::withEmoji(QStringLiteral("1\uFE0F\u20E3")), AK::media(QStringLiteral("mute"))},
        {"digitWithSelector", draftOf(K::power, [](auto &d) { d.usesEmoji = true; d.emoji = QStringLiteral("1\uFE0F"); d.power = PowerAction::shutdown; }),
         Action::Icon::withEmoji(QStringLiteral("1\uFE0F")), AK::power(QStringLiteral("shutdown"))},
        {"textAsIs", draftOf(K::text, [](auto &d) { d.text = QStringLiteral(" a \n"); d.glyph = QStringLiteral("bolt"); }),
         Action::Icon::withGlyph(QStringLiteral("bolt")), AK::copyText(QStringLiteral(" a \n"))},
        {"shortcut", draftOf(K::shortcut, [](auto &d) { d.keyCode = 53; d.modifiers = 0x20000; d.keyDisplay = QStringLiteral("⇧⎋"); }),
         Action::Icon::withGlyph(QStringLiteral("web_asset")), AK::shortcut(53, 0x20000, QStringLiteral("⇧⎋"))},
        {"file", draftOf(K::file, [](auto &d) { d.bookmark = QByteArray("/home/u/a"); d.fileName = QStringLiteral("a"); d.isFolder = true; }),
         Action::Icon::withGlyph(QStringLiteral("web_asset")), AK::openFile("/home/u/a", QStringLiteral("a"))},
        {"monitor", draftOf(K::monitor, [](auto &d) { d.firstInput = 17; d.secondInput = 27; }),
         Action::Icon::withGlyph(QStringLiteral("web_asset")), AK::monitorInput(17, 27)},
    };
    for (const Case &c : cases) {
        // The rows are const, so a copy takes the common label and colour. The padded label shows
        // that action() stores the trimmed form, "Nome".
        ButtonDraft d = c.draft;
        d.label = QStringLiteral("  Nome  ");
        d.color = QStringLiteral("teal");
        const auto action = d.action(QStringLiteral("id000001"));
        // Stops here when no action was built, because the comparison below dereferences the
        // optional.
        ASSERT_TRUE(action) << c.name;
        EXPECT_EQ(*action, (Action{QStringLiteral("id000001"), QStringLiteral("Nome"), c.icon, QStringLiteral("teal"), c.kind}))
            << c.name << " " << encodeJson(encodeAction(*action));
    }
}

TEST(ButtonDraft, DraftFromActionAndBack)
{
    // A private applications folder with one desktop entry, so the name lookup does not depend on
    // what is installed on the machine. It is deleted when the test ends.
    QTemporaryDir apps;
    ASSERT_TRUE(apps.isValid());
    test::writeFile(apps.filePath(QStringLiteral("org.example.Calc.desktop")),
                    "[Desktop Entry]\nType=Application\nName=Calculadora Exemplo\nName[en]=Example\nExec=calc\n");
    // The plain Name is expected even though the entry also has a Name[en].
    EXPECT_EQ(ButtonDraft::appNameFor(QStringLiteral("org.example.Calc"), {apps.path()}), QStringLiteral("Calculadora Exemplo"));
    EXPECT_FALSE(ButtonDraft::appNameFor(QStringLiteral("org.example.Missing"), {apps.path()}));
    // An id that would lead out of the given folder gives no name, the same answer as for an entry
    // that does not exist.
    EXPECT_FALSE(ButtonDraft::appNameFor(QStringLiteral("../x"), {apps.path()}));

    // Every built-in and a few custom actions survive draft and back.
    QList<Action> actions = ActionStore::portugueseDefaults();
    using AK = Action::Kind;
    // These add a webhook with a body, a shortcut and a file, together with an emoji icon, so that
    // their extra fields are also carried through the draft.
    actions << Action{QStringLiteral("c1"), QStringLiteral("Gancho"), Action::Icon::withEmoji(QStringLiteral("🪝")), QStringLiteral("purple"),
                      AK::webhook(QStringLiteral("https://h/x"), QStringLiteral("POST"), QStringLiteral("{}"))}
            << Action{QStringLiteral("c2"), QStringLiteral("Atalho"), Action::Icon::withGlyph(QStringLiteral("keyboard")), QStringLiteral("gray"),
                      AK::shortcut(53, 0x20000, QStringLiteral("⇧⎋"))}
            << Action{QStringLiteral("c3"), QStringLiteral("Doc"), Action::Icon::withGlyph(QStringLiteral("description")), QStringLiteral("red"),
                      AK::openFile("/home/u/doc.txt", QStringLiteral("doc.txt"))};
    for (const Action &a : actions) {
        const ButtonDraft d(a);
        // The id is handed back in as an argument. Equality here means that the draft dropped
        // nothing the Action holds, so a new Action field must be read by the constructor and
        // written by action().
        EXPECT_EQ(d.action(a.id), a) << a.id.toStdString();
        // Two separate rules make a button built-in: being of the keepAwake kind, or having an id
        // in protectedIDs().
        EXPECT_EQ(d.isBuiltIn, a.kind.is(AK::Case::keepAwake) || ActionStore::protectedIDs().contains(a.id)) << a.id.toStdString();
    }

    // Each row carries its own check, because what matters in the resulting draft depends on the
    // kind.
    struct Case {
        const char *name;
        AK kind;
        std::function<void(const ButtonDraft &)> check;
    };
    // Values the editor cannot show fall back instead of failing: an unknown media name becomes
    // playPause and an unknown power name becomes sleep. "Restart" with a capital counts as
    // unknown, as the match is case-sensitive. An app that cannot be found shows its id as its
    // name, so the id used here must not exist on the test machine. An action without an icon
    // takes the glyph of its kind, content_paste for copied text.
    const Case cases[] = {
        {"webhookWithoutBody", AK::webhook(QStringLiteral("http://h"), QStringLiteral("GET")),
         [](const ButtonDraft &d) { EXPECT_EQ(d.body, QString()); EXPECT_EQ(d.method, QStringLiteral("GET")); }},
        {"powerRestart", AK::power(QStringLiteral("restart")), [](const ButtonDraft &d) { EXPECT_EQ(d.power, PowerAction(PowerAction::restart)); }},
        {"powerUnknown", AK::power(QStringLiteral("Restart")), [](const ButtonDraft &d) { EXPECT_EQ(d.power, PowerAction(PowerAction::sleep)); }},
        {"mediaUnknown", AK::media(QStringLiteral("louder")), [](const ButtonDraft &d) { EXPECT_EQ(d.media, MediaControl(MediaControl::playPause)); }},
        {"appNotInstalled", AK::openApp(QStringLiteral("org.example.NotInstalled.Anywhere")),
         [](const ButtonDraft &d) { EXPECT_EQ(d.appName, QStringLiteral("org.example.NotInstalled.Anywhere")); }},
        {"noIconTakesKindDefault", AK::copyText(QStringLiteral("x")), [](const ButtonDraft &d) { EXPECT_EQ(d.glyph, QStringLiteral("content_paste")); }},
    };
    for (const Case &c : cases) {
        const ButtonDraft d(Action{QStringLiteral("c9"), QStringLiteral("L"), {}, QStringLiteral("red"), c.kind});
        // Must come before the check, whose expectations do not name the row themselves; the trace
        // adds the name to any failure inside it.
        SCOPED_TRACE(c.name);
        c.check(d);
        EXPECT_FALSE(d.isBuiltIn);
    }
}

TEST(ButtonDraft, EqualityCoversEveryField)
{
    const ButtonDraft base;
    // Each edit changes one field to a value that differs from its default, otherwise the
    // comparison below would fail. That is why an empty QByteArray for the bookmark and 0 for the
    // key code are meaningful here: both must differ from a value that was never set.
    const std::vector<std::function<void(ButtonDraft &)>> edits = {
        [](auto &d) { d.label = QStringLiteral("x"); }, [](auto &d) { d.usesEmoji = true; },
        [](auto &d) { d.glyph = QStringLiteral("x"); }, [](auto &d) { d.emoji = QStringLiteral("x"); },
        [](auto &d) { d.color = QStringLiteral("x"); }, [](auto &d) { d.kind = K::link; },
        [](auto &d) { d.bundleID = QStringLiteral("x"); }, [](auto &d) { d.appName = QStringLiteral("x"); },
        [](auto &d) { d.link = QStringLiteral("x"); }, [](auto &d) { d.text = QStringLiteral("x"); },
        [](auto &d) { d.webhookURL = QStringLiteral("x"); }, [](auto &d) { d.method = QStringLiteral("GET"); },
        [](auto &d) { d.body = QStringLiteral("x"); }, [](auto &d) { d.bookmark = QByteArray(); },
        [](auto &d) { d.fileName = QStringLiteral("x"); }, [](auto &d) { d.isFolder = true; },
        [](auto &d) { d.keyCode = 0; }, [](auto &d) { d.modifiers = 1; },
        [](auto &d) { d.keyDisplay = QStringLiteral("x"); }, [](auto &d) { d.media = MediaControl::mute; },
        [](auto &d) { d.power = PowerAction::restart; }, [](auto &d) { d.firstInput = 1; },
        [](auto &d) { d.secondInput = 1; }, [](auto &d) { d.isBuiltIn = true; },
    };
    // A field added to ButtonDraft needs its own edit above and a higher count here, since nothing
    // in the test finds new fields by itself.
    EXPECT_EQ(edits.size(), 24u);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Starts again from the base, so that one edit cannot hide a field that equality ignores.
        ButtonDraft changed = base;
        edits[i](changed);
        // The number printed is the zero-based position in the list above; 16, for example, is
        // keyCode.
        EXPECT_FALSE(changed == base) << "field " << i;
    }
    EXPECT_TRUE(ButtonDraft() == base);
}

TEST(ButtonDraftNormalizers, Links)
{
    const std::pair<const char *, std::optional<const char *>> cases[] = {
        {"example.com", "https://example.com"},
        {"  example.com/a?b=1 \n", "https://example.com/a?b=1"},
        {"localhost:8080", "https://localhost:8080"},
        {"mailto:ana@example.com", "mailto:ana@example.com"},
        {"zoommtg:join", "zoommtg:join"},
        {"ftp://example.com/x", "ftp://example.com/x"},
        {"http:example.com", std::nullopt},
        {"abc:1234", "https://abc:1234"},
        {"https://example.com", "https://example.com"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"file:///etc/passwd", std::nullopt},
        {"FILE:///etc/passwd", std::nullopt},
        {"FiLe:/etc/passwd", std::nullopt},
        {"http://", std::nullopt},
        {"https://exa mple.com", std::nullopt},
        {"palavra", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto &[input, expected] : cases) {
        const auto result = ButtonDraft::normalizedLink(QString::fromUtf8(input));
        if (expected)
            EXPECT_EQ(result, QString::fromUtf8(*expected)) << input;
        else
            EXPECT_FALSE(result) << input << " gave " << result.value_or(QString()).toStdString();
    }
}

TEST(ButtonDraftNormalizers, WebhookAddresses)
{
    const std::pair<const char *, std::optional<const char *>> cases[] = {
        {" HTTPS://Example.com/Hook \t", "HTTPS://Example.com/Hook"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
        {"ftp://example.com/x", std::nullopt},
        {"example.com/x", std::nullopt},
        {"http://", std::nullopt},
        {"https:///path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[input, expected] : cases) {
        const auto result = ButtonDraft::normalizedWebhookURL(QString::fromUtf8(input));
        if (expected) {
            EXPECT_EQ(result, QString::fromUtf8(*expected)) << input;
        } else {
            EXPECT_FALSE(result) << input;
        }
    }
}

TEST(ButtonDraftNormalizers, Emoji)
{
    // The result is the first whole visible character after trimming, if it is an emoji: the
    // family sequence stays in one piece and the flag after it is dropped. Characters that are
    // text by default need the selector U+FE0F, so a bare "☺" or "1" gives nothing while the same
    // character with the selector is kept.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("🚀"), QStringLiteral("🚀")},
        {QStringLiteral("  😀abc"), QStringLiteral("😀")},
        {QStringLiteral("👨‍👩‍👧🇧🇷"), QStringLiteral("👨‍👩‍👧")},
        {QStringLiteral("🇧🇷"), QStringLiteral("🇧🇷")},
        {QStringLiteral("☺"), std::nullopt},
        {QStringLiteral("☺\uFE0F"), QStringLiteral("☺\uFE0F")},
        {QStringLiteral("#\uFE0F\u20E3"), QStringLiteral("#\uFE0F\u20E3")},
        {QStringLiteral("1"), std::nullopt},
        {QStringLiteral("1\uFE0F"), QStringLiteral("1\uFE0F")},
        {QStringLiteral("1\uFE0Fabc"), QStringLiteral("1\uFE0F")},
        {QStringLiteral("a"), std::nullopt},
        {QStringLiteral("é"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(ButtonDraft::normalizedEmoji(input), expected) << input.toStdString();
    // The family, the flag, the keycap and the accented letter count as one each, although the
    // keycap alone is three code points. The label limit relies on this way of counting.
    EXPECT_EQ(ButtonDraft::characterCount(QStringLiteral("👨‍👩‍👧🇧🇷1️⃣é")), 4);
}

} // namespace
} // namespace brimtile
