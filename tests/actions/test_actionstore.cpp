/*
 * Checks how ActionStore loads, repairs, changes and saves a list of actions with a revision
 * number, and how LayoutStore keeps raw layout bytes per device. The ActionStore tests on disk put
 * a fixture at a path in a temporary folder, or leave that path empty, and then construct a store,
 * which loads the file at once. They compare the state in memory with what lies on disk, because
 * some loads rewrite the file and others must leave it untouched. A second store on the same path
 * stands for a restart. The revision ties the checks together: an accepted edit raises it by one,
 * while refused edits and refreshed bookmarks leave it alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "actions/actionstore.h"
#include "platform/filebookmark.h"
#include "base/iconcatalog.h"
#include "actions/layoutstore.h"
#include "base/translations.h"
#include "base/resources.h"
#include "base/tokens.h"
#include "platform/fake/fakeclock.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

QString fixture(const char *name)
{
    return test::testsDir() + QStringLiteral("/actions/data/") + QString::fromLatin1(name);
}

// Keeps the order and any duplicates, so comparing two results checks the sequence of the actions
// as well as which ones are there.
QStringList idsOf(const QList<Action> &actions)
{
    QStringList ids;
    for (const Action &a : actions)
        ids.append(a.id);
    return ids;
}

// Text that does not parse gives a default Json instead of dereferencing an empty optional.
Json readJson(const QString &path)
{
    const auto json = parseJson(test::readFile(path));
    return json ? *json : Json();
}

// GoogleTest builds a new object of this class for each TEST_F, so every test begins with its own
// empty folder. The stores are locals of the test bodies and are destroyed before the clock and
// the translation tables held here.
class ActionStoreTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a path in a
    // folder that was never made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The "data" subfolder is not created here. A test that starts without a file therefore also
    // relies on the store making the folder when it first saves.
    QString storePath() const { return m_dir.filePath(QStringLiteral("data/actions.json")); }
    // Call this before constructing a store: the file is read during construction, and a store
    // that is already open does not show the new contents.
    void install(const char *name) { test::writeFile(storePath(), test::readFile(fixture(name))); }
    // Each call loads the file again. The default language matches the Portuguese default labels,
    // so a fresh store has no labels to translate.
    std::unique_ptr<ActionStore> open(const QString &language = QStringLiteral("pt-BR"))
    {
        return std::make_unique<ActionStore>(storePath(), m_clock, ActionStore::portugueseDefaults(), language,
                                             resources());
    }
    // The app's own icons and translation tables.
    ActionStore::Resources resources() const
    {
        return ActionStore::bundledResources(IconCatalog::bundled(), m_translations);
    }
    QTemporaryDir m_dir;
    FakeClock m_clock;
    const TranslationTables m_translations{resourcesDir()};
};

// The built-in labels follow the installed translator: a change of language
// is one value, with no table left over from an earlier one.
TEST(ActionStoreBuiltIns, LabelsFollowTheInstalledTranslator)
{
    // Asks for both lists again on each call, so the label reflects the translator installed at
    // that moment. An unknown id gives an empty string. keep-awake is in both lists, and the copy
    // among the starters is found first.
    const auto labelOf = [](const char *id) {
        for (const Action &a : ActionStore::starters() + ActionStore::required()) {
            if (a.id == QLatin1String(id))
                return a.label;
        }
        return QString();
    };
    // No translator is installed yet, so the Portuguese source text comes through unchanged.
    EXPECT_EQ(labelOf("power-sleep"), QStringLiteral("Repouso"));
    const TranslationTables tables(resourcesDir());
    {
        // The translator lives only in this block. The destructor of a QTranslator takes it out of
        // the application, which is why the checks after the block expect Portuguese again. The
        // tables are declared outside so that they outlive it.
        Translator english(QStringLiteral("en"), tables);
        ASSERT_TRUE(QCoreApplication::installTranslator(&english));
        EXPECT_EQ(labelOf("power-sleep"), QStringLiteral("Sleep"));
        EXPECT_EQ(labelOf("keep-awake"), *tables.lookup(QStringLiteral("Manter acordado"), QStringLiteral("en")));
        EXPECT_EQ(labelOf("monitor-input"), QStringLiteral("Switch monitor"));
        EXPECT_EQ(labelOf("youtube"), QStringLiteral("YouTube"));
    }
    EXPECT_EQ(labelOf("power-sleep"), QStringLiteral("Repouso"));
    EXPECT_EQ(labelOf("keep-awake"), QStringLiteral("Manter acordado"));
}

TEST(ActionStoreBuiltIns, ListOrderAndGroups)
{
    // The groups are slices of this one list, so positions matter. Indexes 0 to 4 are the
    // starters, 4 to 14 the required actions and 5 to 14 the protected ones. keep-awake, at index
    // 4, is both a starter and required, but not protected.
    const QStringList order = {
        "calculator", "notes", "music", "youtube", "keep-awake", "media-previous", "media-play-pause", "media-next",
        "volume-down", "volume-up", "volume-mute", "power-sleep", "power-restart", "power-shutdown", "monitor-input"};
    EXPECT_EQ(idsOf(ActionStore::portugueseDefaults()), order);
    EXPECT_EQ(idsOf(ActionStore::starters()), order.mid(0, 5));
    EXPECT_EQ(idsOf(ActionStore::required()), order.mid(4));
    EXPECT_EQ(ActionStore::protectedIDs(), order.mid(5));
    // Fifteen built-ins less youtube, whose label is the same in every language and so has no key.
    EXPECT_EQ(ActionStore::labelKeys().size(), 14);
    EXPECT_FALSE(ActionStore::labelKeys().contains(QStringLiteral("youtube")));
    // Every translation table holds the built-in labels; the labels in use
    // are the entries of the installed translator's table.
    const TranslationTables tables(resourcesDir());
    Translator translator(QStringLiteral("en"), tables);
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const auto *inUse = tables.table(translator.language());
    // The table comes back as a pointer that is dereferenced below, so a language without a table
    // has to stop the test here.
    ASSERT_TRUE(inUse);
    const QStringList english = {"Calculator", "Notes", "Music", "Keep awake", "Previous", "Play or pause", "Next",
                                 "Volume down", "Volume up", "Mute or unmute", "Sleep", "Restart", "Shut down",
                                 "Switch monitor"};
    QStringList englishInTable;
    // mid(1) drops keep-awake from the required list because the starters already end with it.
    // That gives 5 + 10 = 15 different actions, in the order of the list above.
    for (const Action &a : ActionStore::starters() + ActionStore::required().mid(1)) {
        EXPECT_TRUE(a.icon.glyph && !a.icon.emoji) << a.id.toStdString();
        if (a.id == QLatin1String("youtube")) {
            EXPECT_EQ(a.label, QStringLiteral("YouTube"));
            continue;
        }
        // The key is the Portuguese label itself, which is what the tables are looked up by.
        const QString key = ActionStore::labelKeys().value(a.id);
        for (const QString &language : tables.languages())
            EXPECT_TRUE(tables.table(language)->contains(key)) << language.toStdString() << " " << a.id.toStdString();
        // The placeholder makes a key that is absent from the table fail visibly, where an empty
        // default could match an empty label.
        EXPECT_EQ(a.label, inUse->value(key, QStringLiteral("(missing)"))) << a.id.toStdString();
        // A failed lookup still appends an empty string, so later labels keep their positions and
        // the final comparison points at the right entry.
        englishInTable.append(tables.lookup(key, QStringLiteral("en")).value_or(QString()));
    }
    EXPECT_EQ(englishInTable, english);
    // The built-ins in their stored JSON form, against the fixture written from the same table.
    const Json current = readJson(fixture("missing-builtins.json"));
    const auto monitor = decodeAction(current["actions"].back());
    ASSERT_TRUE(monitor);
    EXPECT_EQ(*monitor, ActionStore::portugueseDefaults().last());
    // Index 3 is youtube in the order above.
    EXPECT_EQ(ActionStore::portugueseDefaults().at(3).kind, Action::Kind::openURL(QStringLiteral("https://www.youtube.com/")));
}

TEST(ActionStoreBuiltIns, CoreOrCustom)
{
    // An id that is not a built-in counts as custom, so "a1b2c3d4" gives true. Among the built-ins
    // the line does not follow the groups: volume-up is true while volume-mute is false, and
    // keep-awake is the one starter listed here that gives true.
    const std::pair<const char *, bool> cases[] = {
        {"volume-up", true}, {"keep-awake", true}, {"media-next", true}, {"volume-mute", false},
        {"power-sleep", false}, {"monitor-input", false}, {"youtube", false}, {"calculator", false},
        {"a1b2c3d4", true},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(ActionStore::isCoreOrCustom(Action{QString::fromLatin1(id), {}, {}, {}, {}}), expected) << id;
}

// With no file, construction itself writes the defaults. An unreadable file is treated
// differently: it also yields the defaults, but stays untouched until the first save.
TEST_F(ActionStoreTest, MissingFileStartsFromDefaultsAndWritesThem)
{
    auto store = open();
    EXPECT_EQ(store->loadState(), ActionStore::LoadState::Missing);
    EXPECT_EQ(store->revision(), 1);
    EXPECT_EQ(store->actions(), ActionStore::portugueseDefaults());
    const Json saved = readJson(storePath());
    EXPECT_EQ(saved["revision"], 1);
    EXPECT_EQ(saved["icons"], "material");
    EXPECT_EQ(saved["language"], "pt-BR");
    EXPECT_EQ(saved["actions"].size(), 15u);
    // Key order of the file.
    std::vector<std::string> keys;
    for (auto it = saved.begin(); it != saved.end(); ++it)
        keys.push_back(it.key());
    // In alphabetical order "actions" would come first, so this also shows that the Json type
    // keeps the order in which keys were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"revision", "actions", "icons", "language"}));
}

TEST_F(ActionStoreTest, NoStorageKeepsDefaultsInMemory)
{
    // Without a path the store still counts revisions: the defaults are revision 1 and the add
    // below makes it 2.
    ActionStore store(std::nullopt, m_clock, ActionStore::portugueseDefaults(), QStringLiteral("pt-BR"), resources());
    EXPECT_EQ(store.loadState(), ActionStore::LoadState::NoStorage);
    store.add(Action{QStringLiteral("x"), QStringLiteral("X"), {}, QStringLiteral("red"), {}});
    EXPECT_EQ(store.revision(), 2);
    EXPECT_FALSE(QFile::exists(storePath()));
}

TEST_F(ActionStoreTest, OlderIconNamesAreMappedAndWrittenAsMaterial)
{
    install("older-icon-names.json");
    auto store = open();
    EXPECT_EQ(store->loadState(), ActionStore::LoadState::Loaded);
    EXPECT_EQ(store->revision(), 8);
    EXPECT_EQ(store->action(QStringLiteral("keep-awake"))->icon.glyph, QStringLiteral("bolt"));
    EXPECT_EQ(store->action(QStringLiteral("calculator"))->icon.glyph, QStringLiteral("calculate"));
    EXPECT_EQ(store->action(QStringLiteral("f00dcafe"))->icon.glyph, QStringLiteral("coffee"));
    // Neither an alias nor a glyph: the kind's default.
    EXPECT_EQ(store->action(QStringLiteral("0ddba11e"))->icon.glyph, QStringLiteral("content_paste"));
    // Nothing was changed after opening, so the converted glyphs and the "material" mark were
    // saved by the load itself, at the same revision the store reports.
    const Json saved = readJson(storePath());
    EXPECT_EQ(saved["icons"], "material");
    EXPECT_EQ(saved["revision"], 8);
    EXPECT_EQ(saved["actions"][4]["icon"]["glyph"], "bolt");
}

TEST_F(ActionStoreTest, GlyphsMissingFromTheCatalogueGetTheirDefault)
{
    install("missing-glyphs.json");
    auto store = open();
    // The file holds revision 3, as the next test shows by loading it without a glyph list.
    // Replacing the glyphs while loading counts as one change, however many actions it touches,
    // and is saved at once.
    EXPECT_EQ(store->revision(), 4);
    EXPECT_EQ(store->action(QStringLiteral("media-next"))->icon.glyph, QStringLiteral("skip_next"));
    EXPECT_EQ(store->action(QStringLiteral("be11ab1e"))->icon.glyph, QStringLiteral("webhook"));
    EXPECT_EQ(readJson(storePath())["revision"], 4);
}

TEST_F(ActionStoreTest, UncheckableGlyphsAreKeptWhenTheIconFolderCannotBeListed)
{
    install("missing-glyphs.json");
    const QByteArray before = test::readFile(storePath());
    // nullopt means that the set of glyphs is not known. The store then has no ground to call a
    // glyph missing, so it must not replace any; otherwise an unreadable icon folder would cost
    // users their icons.
    ActionStore::Resources unlisted{std::nullopt, &m_translations};
    ActionStore store(storePath(), m_clock, ActionStore::portugueseDefaults(), QStringLiteral("pt-BR"), unlisted);
    EXPECT_EQ(store.revision(), 3);
    EXPECT_EQ(store.action(QStringLiteral("media-next"))->icon.glyph, QStringLiteral("gone_glyph"));
    // Comparing the bytes, and not just the revision, shows that loading did not rewrite the file
    // even with equal content.
    EXPECT_EQ(test::readFile(storePath()), before);

    // Older data still takes its aliases.
    install("older-icon-names.json");
    ActionStore older(storePath(), m_clock, ActionStore::portugueseDefaults(), QStringLiteral("pt-BR"), unlisted);
    EXPECT_EQ(older.action(QStringLiteral("keep-awake"))->icon.glyph, QStringLiteral("bolt"));
    // With a catalogue the same action falls back to "content_paste". Here the name is neither an
    // alias nor checkable, so it stays as stored.
    EXPECT_EQ(older.action(QStringLiteral("0ddba11e"))->icon.glyph, QStringLiteral("no-such-old-name"));
}

TEST_F(ActionStoreTest, LabelsFollowTheLanguageUnlessTheUserChangedThem)
{
    install("english-labels.json");
    auto store = open(QStringLiteral("pt-BR"));
    // The file holds revision 5; relabelling all the actions together adds one.
    EXPECT_EQ(store->revision(), 6);
    EXPECT_EQ(store->action(QStringLiteral("power-sleep"))->label, QStringLiteral("Repouso"));
    EXPECT_EQ(store->action(QStringLiteral("keep-awake"))->label, QStringLiteral("Manter acordado"));
    // This label differs from the English table entry "Restart", so it counts as the user's own
    // text and is left alone. The others equal their English entry and are replaced.
    EXPECT_EQ(store->action(QStringLiteral("power-restart"))->label, QStringLiteral("Reboot now"));
    EXPECT_EQ(store->action(QStringLiteral("youtube"))->label, QStringLiteral("YouTube"));
    EXPECT_EQ(readJson(storePath())["language"], "pt-BR");

    // And back to English: every label that still equals its Portuguese text.
    store.reset();
    auto english = open(QStringLiteral("en"));
    // The second store reads what the first one saved at revision 6, and translating back adds one
    // more.
    EXPECT_EQ(english->revision(), 7);
    for (const Action &a : english->actions()) {
        const QString key = ActionStore::labelKeys().value(a.id);
        // youtube has no key, and power-restart carries the user's label, so neither has a table
        // entry to compare with.
        if (key.isEmpty() || a.id == QLatin1String("power-restart"))
            continue;
        EXPECT_EQ(a.label, *m_translations.lookup(key, QStringLiteral("en"))) << a.id.toStdString();
        // A table that merely echoed its key would satisfy the line above; this one makes sure
        // that the text really changed.
        EXPECT_NE(a.label, key) << a.id.toStdString();
    }
    EXPECT_EQ(english->action(QStringLiteral("power-restart"))->label, QStringLiteral("Reboot now"));
}

TEST_F(ActionStoreTest, LanguageWithoutTableLeavesLabels)
{
    install("english-labels.json");
    auto store = open(QStringLiteral("xx"));
    // Nothing to translate into: only the saved language changes on the next save.
    EXPECT_EQ(store->action(QStringLiteral("power-sleep"))->label, QStringLiteral("Sleep"));
    // This is the revision in the file, where opening the same fixture in pt-BR gives 6.
    EXPECT_EQ(store->revision(), 5);
}

TEST_F(ActionStoreTest, MissingRequiredBuiltInsAreAppendedButNotStarters)
{
    install("missing-builtins.json");
    auto store = open();
    EXPECT_EQ(store->revision(), 3);
    // volume-mute stands in the middle of the default order but comes last here: a missing
    // required action is added at the end, so the user's own order is not disturbed.
    EXPECT_EQ(store->actions().last().id, QStringLiteral("volume-mute"));
    // Starters can be removed by the user, so a missing one is taken as removed and does not come
    // back on the next start.
    EXPECT_FALSE(store->action(QStringLiteral("calculator")));
    EXPECT_EQ(store->actions().size(), 14);
}

TEST_F(ActionStoreTest, CurrentFileIsLeftAsItWasAndEmptyStarterIconIsRepaired)
{
    install("current.json");
    const QByteArray before = test::readFile(storePath());
    auto store = open();
    // 9 is the revision in the file. The glyph checked next is filled in memory only, so the
    // repair neither counts as a change nor causes a write.
    EXPECT_EQ(store->revision(), 9);
    EXPECT_EQ(store->action(QStringLiteral("notes"))->icon.glyph, QStringLiteral("sticky_note_2"));
    EXPECT_EQ(test::readFile(storePath()), before);
}

TEST_F(ActionStoreTest, DamagedFileIsKeptAsideBeforeTheFirstSave)
{
    install("damaged-keycode.json");
    const QByteArray original = test::readFile(storePath());
    auto store = open();
    EXPECT_EQ(store->loadState(), ActionStore::LoadState::Unreadable);
    EXPECT_EQ(store->revision(), 1);
    EXPECT_EQ(store->actions(), ActionStore::portugueseDefaults());
    // The load leaves the damaged file in place, so merely starting the app does not destroy what
    // might still be recovered by hand.
    EXPECT_EQ(test::readFile(storePath()), original);

    // bump() raises the revision from 1 to 2 and saves, which would overwrite the damaged file;
    // its bytes have to be moved or copied aside first.
    store->bump();
    // The end of the name varies, hence the wildcard. The size is asserted before first() is used,
    // since first() needs a non-empty list.
    const QStringList aside = QDir(QFileInfo(storePath()).path())
                                  .entryList({QStringLiteral("actions.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readFile(QFileInfo(storePath()).path() + QLatin1Char('/') + aside.first()), original);
    EXPECT_EQ(readJson(storePath())["revision"], 2);
}

TEST_F(ActionStoreTest, RevisionsBeyond32BitsLoadRiseAndAreWritten)
{
    // Edits the text of a file that otherwise loads well. The check guards the replacement: if the
    // pattern were not found, the cases would silently run with revision 9.
    const auto installWithRevision = [this](const char *revision) {
        QByteArray bytes = test::readFile(fixture("current.json"));
        ASSERT_TRUE(bytes.contains("\"revision\":9,"));
        bytes.replace("\"revision\":9,", QByteArray("\"revision\":") + revision + ',');
        test::writeFile(storePath(), bytes);
    };
    // The first two cases lie on either side of the 32-bit limit: 2147483647 is the largest signed
    // 32-bit value, and one bump from there must give 2147483648, not a negative number.
    const struct {
        const char *stored;
        qint64 loaded;
        qint64 afterChange;
    } cases[] = {
        {"2147483648", 2147483648LL, 2147483649LL},
        {"2147483647", 2147483647LL, 2147483648LL},
        // The largest revision stays where it is rather than turn negative.
        {"9223372036854775807", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
    };
    for (const auto &c : cases) {
        installWithRevision(c.stored);
        auto store = open();
        EXPECT_EQ(store->loadState(), ActionStore::LoadState::Loaded) << c.stored;
        EXPECT_EQ(store->revision(), c.loaded) << c.stored;
        // The defaults also contain this action, so it is the load state above that tells a real
        // load from a fallback.
        EXPECT_TRUE(store->action(QStringLiteral("calculator"))) << c.stored;
        QList<qint64> notified;
        QObject::connect(store.get(), &ActionStore::changed, [&notified](qint64 r) { notified.append(r); });
        // At the largest value bump() still saves and notifies, repeating the same number.
        // Observers can therefore not rely on each notification carrying a higher revision.
        store->bump();
        EXPECT_EQ(store->revision(), c.afterChange) << c.stored;
        EXPECT_EQ(notified, QList<qint64>{c.afterChange}) << c.stored;
        EXPECT_EQ(readJson(storePath())["revision"].get<qint64>(), c.afterChange) << c.stored;
    }
}

TEST_F(ActionStoreTest, UpdateRules)
{
    using K = Action::Kind;
    // Each case edits a copy of the stored action and hands it to update(); "replaced" is the
    // expected return value.
    struct Case {
        const char *name;
        const char *id;
        std::function<void(Action &)> edit;
        bool replaced;
    };
    // Protected actions may change label and icon but not kind. monitor-input may change its
    // inputs, because the kind stays the same, yet may not become another kind. keep-awake is not
    // in the protected list, but its kind is fixed as well. A starter such as calculator may
    // change its kind. An update that changes nothing is refused like one for an unknown id.
    const Case cases[] = {
        {"protectedKindChange", "power-sleep", [](Action &a) { a.kind = K::power(QStringLiteral("restart")); }, false},
        {"protectedLabel", "power-sleep", [](Action &a) { a.label = QStringLiteral("Dormir"); }, true},
        {"protectedIcon", "volume-mute", [](Action &a) { a.icon = Action::Icon::withEmoji(QStringLiteral("🔇")); }, true},
        {"monitorInputs", "monitor-input", [](Action &a) { a.kind = K::monitorInput(17, 27); }, true},
        {"monitorToOther", "monitor-input", [](Action &a) { a.kind = K::keepAwake(); }, false},
        {"keepAwakeToApp", "keep-awake", [](Action &a) { a.kind = K::openApp(QStringLiteral("x")); }, false},
        {"keepAwakeColor", "keep-awake", [](Action &a) { a.color = QStringLiteral("green"); }, true},
        {"starterKind", "calculator", [](Action &a) { a.kind = K::openURL(QStringLiteral("https://x.example")); }, true},
        {"identical", "calculator", [](Action &) {}, false},
        {"unknownId", "nope", [](Action &a) { a.label = QStringLiteral("z"); }, false},
    };
    for (const Case &c : cases) {
        ActionStore store(storePath(), m_clock, ActionStore::portugueseDefaults(), QStringLiteral("pt-BR"),
                          resources());
        QList<qint64> notified;
        QObject::connect(&store, &ActionStore::changed, [&notified](qint64 r) { notified.append(r); });
        // For an unknown id there is nothing to copy, so a bare action with that id is built in
        // order to reach update() at all.
        Action edited = store.action(QString::fromLatin1(c.id)).value_or(Action{QString::fromLatin1(c.id), {}, {}, {}, {}});
        c.edit(edited);
        const int before = store.revision();
        EXPECT_EQ(store.update(edited), c.replaced) << c.name;
        EXPECT_EQ(store.revision(), before + (c.replaced ? 1 : 0)) << c.name;
        // A refused update must be silent: no signal, and no step in the revision that would tell
        // observers to reload.
        EXPECT_EQ(notified, c.replaced ? QList<qint64>{before + 1} : QList<qint64>{}) << c.name;
        if (c.replaced) {
            EXPECT_EQ(store.action(edited.id), edited) << c.name;
            EXPECT_EQ(readJson(storePath())["revision"], before + 1) << c.name;
        }
        // Makes the next case start from the defaults; otherwise it would load the edits this case
        // saved.
        QFile::remove(storePath());
    }
}

TEST_F(ActionStoreTest, RemoveRules)
{
    // keep-awake cannot be removed although it is not in the protected list: being required is
    // enough. Only the starters that are not required, such as calculator and youtube, can go.
    const std::pair<const char *, bool> cases[] = {
        {"keep-awake", false}, {"volume-mute", false}, {"power-shutdown", false}, {"monitor-input", false},
        {"calculator", true}, {"youtube", true}, {"nope", false},
    };
    for (const auto &[id, removed] : cases) {
        auto store = open();
        const int before = store->revision();
        EXPECT_EQ(store->remove(QString::fromLatin1(id)), removed) << id;
        EXPECT_EQ(store->revision(), before + (removed ? 1 : 0)) << id;
        // The action is still there exactly when it was a built-in whose removal was refused;
        // "nope" is absent both before and after.
        EXPECT_EQ(store->action(QString::fromLatin1(id)).has_value(),
                  !removed && QString::fromLatin1(id) != QLatin1String("nope")) << id;
        QFile::remove(storePath());
    }
}

TEST_F(ActionStoreTest, AddRemovesEveryCopyAndNotifiesObservers)
{
    auto store = open();
    QSignalSpy actionsSpy(store.get(), &ActionStore::actionsChanged);
    QSignalSpy revisionSpy(store.get(), &ActionStore::revisionChanged);
    const Action custom{QStringLiteral("c0ffee00"), QStringLiteral("Café"), Action::Icon::withGlyph(QStringLiteral("coffee")),
                        QStringLiteral("green"), Action::Kind::copyText(QStringLiteral("☕"))};
    store->add(custom);
    store->add(custom);
    // add() does not look for an existing id, so the same action goes in twice: 15 + 2 = 17
    // actions, and the revision goes 1, 2, 3.
    EXPECT_EQ(store->revision(), 3);
    EXPECT_EQ(store->actions().size(), 17);
    EXPECT_TRUE(store->remove(custom.id));
    // One remove() takes out both copies, so it is a single change: three signals in all, and
    // revision 4 on disk.
    EXPECT_EQ(store->actions().size(), 15);
    EXPECT_EQ(actionsSpy.count(), 3);
    EXPECT_EQ(revisionSpy.count(), 3);

    // Reopening reads back what was saved.
    store.reset();
    auto again = open();
    EXPECT_EQ(again->revision(), 4);
    EXPECT_EQ(again->actions(), ActionStore::portugueseDefaults());
}

TEST_F(ActionStoreTest, NewIdsAreShortLowercaseAndUnused)
{
    // Runs without a path, so the 200 additions below do not write a file each.
    auto store = std::make_unique<ActionStore>(std::nullopt, m_clock, ActionStore::portugueseDefaults(),
                                               QStringLiteral("pt-BR"), resources());
    // \A and \z tie the pattern to the whole string; $ would also accept a newline at the end.
    static const QRegularExpression shape(QStringLiteral("\\A[0-9a-f]{8}\\z"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = store->makeActionID();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        EXPECT_FALSE(store->action(id)) << id.toStdString();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
        // Adding the action puts the id in use, so the following calls have to avoid it.
        store->add(Action{id, QStringLiteral("x"), {}, QStringLiteral("red"), Action::Kind::copyText(id)});
    }
}

TEST_F(ActionStoreTest, RefreshBookmarksRemakesStaleOnesAndLeavesFreshOnesAlone)
{
    auto store = open();
    const QString file = m_dir.filePath(QStringLiteral("docs/doc.txt"));
    test::writeFile(file, "x");
    const QByteArray fresh = *FileBookmark::make(file);
    // The same file written in a form that make() never gives.
    const QByteArray stale = m_dir.filePath(QStringLiteral("docs/./../docs//doc.txt")).toUtf8();
    // These lines check the premises of the test. The value is tested first because the next line
    // dereferences it.
    ASSERT_TRUE(FileBookmark::resolve(stale).has_value());
    ASSERT_TRUE(FileBookmark::resolve(stale)->isStale);
    ASSERT_FALSE(FileBookmark::resolve(fresh)->isStale);
    store->add(Action{QStringLiteral("f1"), QStringLiteral("Doc"), {}, QStringLiteral("red"),
                      Action::Kind::openFile(fresh, QStringLiteral("doc.txt"))});
    QList<qint64> notified;
    QObject::connect(store.get(), &ActionStore::changed, [&notified](qint64 r) { notified.append(r); });
    const qint64 revision = store->revision();
    const QByteArray savedBefore = test::readFile(storePath());

    // Only fresh bookmarks: nothing changes and nothing is written.
    EXPECT_FALSE(store->refreshBookmarks());
    // Adding f1 had already saved the file, so equal bytes mean that a refresh with nothing to do
    // does not save.
    EXPECT_EQ(test::readFile(storePath()), savedBefore);

    // A stale one is made again and saved, without a new revision.
    store->add(Action{QStringLiteral("f2"), QStringLiteral("Doc 2"), {}, QStringLiteral("red"),
                      Action::Kind::openFile(stale, QStringLiteral("doc.txt"))});
    // Drops the notification caused by adding f2, so the empty list expected below speaks only for
    // the refresh.
    notified.clear();
    const qint64 afterAdd = store->revision();
    EXPECT_TRUE(store->refreshBookmarks());
    // The remade bookmark equals the fresh one byte for byte, since both come from the same file.
    EXPECT_EQ(store->action(QStringLiteral("f2"))->kind, Action::Kind::openFile(fresh, QStringLiteral("doc.txt")));
    EXPECT_EQ(store->action(QStringLiteral("f1"))->kind, Action::Kind::openFile(fresh, QStringLiteral("doc.txt")));
    EXPECT_EQ(store->revision(), afterAdd);
    // The only step since f1 was the adding of f2; the refresh added none, as it does not change
    // what an action means.
    EXPECT_EQ(afterAdd, revision + 1);
    EXPECT_TRUE(notified.isEmpty());
    // A second store reads the file from disk, which shows that the refresh was saved and not just
    // kept in memory.
    EXPECT_EQ(open()->action(QStringLiteral("f2"))->kind, Action::Kind::openFile(fresh, QStringLiteral("doc.txt")));
    // The remade bookmark is no longer stale, so a repeated refresh finds nothing to do.
    EXPECT_FALSE(store->refreshBookmarks());
}

// Layouts.

TEST(LayoutStore, KeepsExactBytesPerDeviceUnderTheIdHash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("layouts"));
    LayoutStore store(folder);
    const QByteArray first = "{ \"grid\" : [1, 2],\n \"x\": \"\\u00e9\" }";
    const QByteArray second = "{\"grid\":[3]}";
    // Two of these ids contain slashes and dots. The file name is a hash of the id, so such
    // characters never become part of the path.
    const QStringList devices = {QStringLiteral("device-1"), QStringLiteral("../../escape"), QStringLiteral("a/b")};
    for (const QString &device : devices) {
        EXPECT_TRUE(store.save(first, device));
        // Saving again for the same device replaces the earlier layout. The appended id makes the
        // bytes differ per device, and also means they are no longer valid JSON, so this passes
        // only if the store does not parse them.
        EXPECT_TRUE(store.save(second + device.toUtf8(), device));
        EXPECT_EQ(store.layout(device), second + device.toUtf8());
        const QString expectedPath = folder + QLatin1Char('/') + sha256Hex(device.toUtf8()) + QStringLiteral(".json");
        EXPECT_EQ(store.filePath(device), expectedPath);
        EXPECT_EQ(test::readFile(expectedPath), second + device.toUtf8());
    }
    // Six saves for three devices leave three files: no older copies and no temporary files
    // remain.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), devices.size());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("layouts")});

    // The bytes survive a new store on the same folder.
    LayoutStore reopened(folder);
    EXPECT_EQ(reopened.layout(devices.first()), second + devices.first().toUtf8());
    reopened.remove(devices.first());
    EXPECT_FALSE(reopened.layout(devices.first()));
    // Removing a device that was never saved does nothing; the count below drops only by the one
    // real removal, from 3 to 2.
    reopened.remove(QStringLiteral("never-saved"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), devices.size() - 1);
}

TEST(LayoutStore, WithoutStorageLayoutsLiveInMemoryOnly)
{
    LayoutStore store(std::nullopt);
    EXPECT_FALSE(store.layout(QStringLiteral("d")));
    store.save("{\"a\":1}", QStringLiteral("d"));
    EXPECT_EQ(store.layout(QStringLiteral("d")), QByteArray("{\"a\":1}"));
    // A separate store without a folder knows nothing of the layout, so the memory belongs to the
    // one object and is not shared.
    LayoutStore restarted(std::nullopt);
    EXPECT_FALSE(restarted.layout(QStringLiteral("d")));
    store.remove(QStringLiteral("d"));
    EXPECT_FALSE(store.layout(QStringLiteral("d")));
}

TEST(LayoutStore, FailedWriteStillAnswersTheNextRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the folder should be: the folder cannot be made.
    const QString blocked = dir.filePath(QStringLiteral("layouts"));
    test::writeFile(blocked, "not a folder");
    LayoutStore store(blocked);
    // false reports the failed write, yet the store keeps the bytes and serves them below. A
    // caller that ignores the result would not notice that the layout will be gone after a
    // restart.
    EXPECT_FALSE(store.save("{\"a\":1}", QStringLiteral("d")));
    EXPECT_EQ(store.layout(QStringLiteral("d")), QByteArray("{\"a\":1}"));
}

} // namespace
} // namespace brimtile
