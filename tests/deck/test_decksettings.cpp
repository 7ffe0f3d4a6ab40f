/*
 * Exercises DeckSettings from the defaults it computes for a key, through its setters, to how it
 * loads and saves settings.json. Objects built with std::nullopt for a path work in memory alone,
 * while SettingsOnDisk puts one on a real file in a temporary folder and counts its signals. The
 * table-driven suites share one shape: a case struct, a PrintTo so that failures show the case
 * name, a test body and an array of cases. A lookup over kActions stands in for the app's action
 * list, and tests that check saving compare the object in memory with what is decoded again from
 * disk.
 */
#include <gtest/gtest.h>

#include <map>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "deck/decksettings.h"
#include "platform/fake/fakeclock.h"
#include "support/testsupport.h"

using namespace brimtile;
using Show = DeckSettings::Show;

namespace {

// Gives gtest the std::string its name generator must return. Case names have to be unique within
// a suite and made of letters, digits or underscores, or gtest stops when it registers the tests.
std::string paramName(const char *name)
{
    return name;
}

// A settings object on a real file in a temporary folder, counting what it
// tells the rest of the app.
struct SettingsOnDisk {
    // Members are destroyed in reverse order, so settings goes away before the folder and the
    // clock it was built with. Keep settings declared after them.
    FakeClock clock;
    QTemporaryDir dir;
    // Built from dir, so it must be declared after it. The data folder isn't created here: without
    // initial text, the first save has to create it.
    QString path = dir.filePath(QStringLiteral("data/settings.json"));
    std::unique_ptr<DeckSettings> settings;
    int changes = 0;
    int notified = 0;

    // A null pointer means no file at all, while a pointer to an empty array means an empty file.
    // The "empty" file case depends on that difference.
    explicit SettingsOnDisk(const QByteArray *initial = nullptr)
    {
        if (initial)
            test::writeFile(path, *initial);
        // The file has to be in place before this, because the tests expect the loaded values as
        // soon as the object exists.
        settings = std::make_unique<DeckSettings>(path, clock);
        // Connected after construction, so signals sent while loading wouldn't be counted. The
        // lambdas hold this, so the struct must stay at the address where it was built.
        QObject::connect(settings.get(), &DeckSettings::changed, [this] { ++changes; });
        QObject::connect(settings.get(), &DeckSettings::valuesChanged, [this] { ++notified; });
    }

    // Reads the file again on each call, so it shows what was really saved and not what settings
    // holds in memory. Text that isn't JSON and JSON that doesn't decode both give nullopt.
    std::optional<DeckSettings::Values> stored() const
    {
        const auto json = parseJson(test::readFile(path));
        return json ? DeckSettings::Values::fromJson(*json).toOptional() : std::nullopt;
    }

    // Returns bare file names, so callers must put "data/" in front to open one.
    QStringList keptAside() const
    {
        return QDir(dir.filePath(QStringLiteral("data"))).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    }
};

// One action of each kind that the default rule is tested with, keyed by the bare id without the
// "action:" prefix. With the lookup set, term, notes and input default to whenAvailable; hook,
// site and awake stay at always. The id "gone" must stay out of this map, since a case uses it as
// an unknown action.
const std::map<QString, Action::Kind> kActions = {
    {QStringLiteral("term"), Action::Kind::openApp(QStringLiteral("org.gnome.Terminal"))},
    {QStringLiteral("notes"), Action::Kind::openFile(QByteArray("/home/u/notes.txt"), QStringLiteral("notes.txt"))},
    {QStringLiteral("input"), Action::Kind::monitorInput(15, 17)},
    {QStringLiteral("hook"), Action::Kind::webhook(QStringLiteral("http://example.test/x"), QStringLiteral("POST"))},
    {QStringLiteral("site"), Action::Kind::openURL(QStringLiteral("https://example.test"))},
    {QStringLiteral("awake"), Action::Kind::keepAwake()},
};

// The returned function keeps a reference to the map, so the map must outlive it. kActions lives
// for the whole run; a temporary map would leave the reference dangling.
DeckSettings::ActionKindLookup lookupIn(const std::map<QString, Action::Kind> &actions)
{
    return [&actions](const QString &id) -> std::optional<Action::Kind> {
        const auto it = actions.find(id);
        if (it == actions.end())
            return std::nullopt;
        return it->second;
    };
}

} // namespace

// gtest finds this by argument-dependent lookup, and QString lives in the global namespace, so the
// overload must be there too. Inside the anonymous namespace it wouldn't be found, and failures
// would print the string as a list of characters.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// MARK: defaults of keys

struct DefaultCase {
    // Becomes the last part of the test's name.
    const char *name;
    const char *key;
    Show unwired;     // before the action lookup is set
    Show wired;       // with the lookup over kActions
    // Compared only before the lookup is set.
    qint64 span;
};

// Without a printer gtest would dump the raw bytes of the struct.
static void PrintTo(const DefaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeckSettingsDefaults : public ::testing::TestWithParam<DefaultCase> {};

// Asks the same object before and after the lookup is set, so a default remembered from the first
// call would fail. For "action:term" the answer must move from always to whenAvailable.
TEST_P(DeckSettingsDefaults, ShowAndSpanOfAKeyWithoutStoredEntries)
{
    const DefaultCase &c = GetParam();
    FakeClock clock;
    DeckSettings settings(std::nullopt, clock);
    const QString key = QString::fromUtf8(c.key);
    EXPECT_EQ(settings.defaultShow(key), c.unwired);
    // With nothing stored, show must fall through to the default, so both calls have to agree.
    EXPECT_EQ(settings.show(key), c.unwired);
    EXPECT_EQ(settings.span(key), c.span);
    settings.setActionKind(lookupIn(kActions));
    EXPECT_EQ(settings.defaultShow(key), c.wired);
    EXPECT_EQ(settings.show(key), c.wired);
    // No row expects never, so this comes down to true for each of them: a whenAvailable key
    // counts as shown.
    EXPECT_EQ(settings.isShown(key), c.wired != Show::never);
}

// Rows with a fixed key or a non-action prefix have the same Show in both columns, as the lookup
// matters to "action:" keys alone. Memory, "group:" and "sessions:" keys span 2, the others 1. An
// id the lookup doesn't find ("action:gone") and an unknown key ("weather") both end at always
// with span 1.
const DefaultCase kDefaultCases[] = {
    {"cpu", "cpu", Show::always, Show::always, 1},
    {"memory", "memory", Show::always, Show::always, 2},
    {"disk", "disk", Show::always, Show::always, 1},
    {"network", "network", Show::whenAvailable, Show::whenAvailable, 1},
    {"gpu", "gpu", Show::whenAvailable, Show::whenAvailable, 1},
    {"battery", "battery", Show::whenAvailable, Show::whenAvailable, 1},
    {"group", "group:claude-code", Show::whenAvailable, Show::whenAvailable, 2},
    {"sessions", "sessions:claude-code", Show::always, Show::always, 2},
    {"feedItem", "feed:principal:five-hour", Show::always, Show::always, 1},
    {"feedCompare", "feed-compare", Show::always, Show::always, 1},
    {"openApp", "action:term", Show::always, Show::whenAvailable, 1},
    {"openFile", "action:notes", Show::always, Show::whenAvailable, 1},
    {"monitorInput", "action:input", Show::always, Show::whenAvailable, 1},
    {"webhook", "action:hook", Show::always, Show::always, 1},
    {"openURL", "action:site", Show::always, Show::always, 1},
    {"keepAwake", "action:awake", Show::always, Show::always, 1},
    {"unknownAction", "action:gone", Show::always, Show::always, 1},
    {"unknownKey", "weather", Show::always, Show::always, 1},
};
// Each row becomes a test of its own, such as
// Keys/DeckSettingsDefaults.ShowAndSpanOfAKeyWithoutStoredEntries/cpu, which can be run alone with
// a filter.
INSTANTIATE_TEST_SUITE_P(Keys, DeckSettingsDefaults, ::testing::ValuesIn(kDefaultCases),
                         [](const auto &info) { return paramName(info.param.name); });

TEST(DeckSettings, DefaultValuesAndGroupOptions)
{
    FakeClock clock;
    DeckSettings settings(std::nullopt, clock);
    const DeckSettings::Values &v = settings.values();
    // The maps hold only what was explicitly set. Defaults of keys are worked out on request and
    // don't appear here.
    EXPECT_TRUE(v.show.empty());
    EXPECT_TRUE(v.span.empty());
    EXPECT_TRUE(v.groups.empty());
    EXPECT_TRUE(settings.memoryLegend());
    EXPECT_FALSE(settings.diskShowsUsed());
    EXPECT_FALSE(settings.networkInBits());
    EXPECT_EQ(settings.batteryWarning(), 20);
    // A group without an entry gives default options instead of failing. Its lines are absent,
    // which isn't the same as an empty list: absent means the default choice of lines, empty means
    // no lines.
    const auto options = settings.groupOptions(QStringLiteral("claude-code"));
    EXPECT_FALSE(options.lines.has_value());
    EXPECT_FALSE(options.compare);
    EXPECT_FALSE(options.source.has_value());
    EXPECT_EQ(options.yellow, 50);
    EXPECT_EQ(options.red, 80);
    EXPECT_EQ(options.staleMinutes, 30);
}

// These names are what the file stores, and one unknown name makes the whole file fail to decode.
// Renaming one would therefore cost users their saved settings.
TEST(DeckSettings, ShowRawValuesRoundTripInDeclaredOrder)
{
    const QStringList expected{QStringLiteral("always"), QStringLiteral("whenAvailable"), QStringLiteral("never")};
    QStringList names;
    for (const Show show : DeckSettings::allShows) {
        names.append(DeckSettings::rawValue(show));
        EXPECT_EQ(DeckSettings::showFromRawValue(names.last()), show);
    }
    EXPECT_EQ(names, expected);
    // Matching is exact: a different case, an empty string or another spelling gives no value, not
    // a fallback.
    for (const char *bad : {"Always", "", "hidden", "when_available"})
        EXPECT_FALSE(DeckSettings::showFromRawValue(QString::fromUtf8(bad)).has_value()) << bad;
}

// MARK: lines of a group widget

struct LinesCase {
    const char *name;
    int itemCount;                       // items "i1".."iN" in order
    // Without a value the group gets no entry at all, so the default rule applies.
    std::optional<QStringList> stored;   // the group's lines
    QStringList expected;
};

static void PrintTo(const LinesCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeckSettingsLines : public ::testing::TestWithParam<LinesCase> {};

// The stored list acts as a filter over the items passed in, and the order of the result comes
// from the items.
TEST_P(DeckSettingsLines, PicksItemIdsInItemOrder)
{
    const LinesCase &c = GetParam();
    FakeClock clock;
    DeckSettings settings(std::nullopt, clock);
    if (c.stored) {
        DeckSettings::GroupOptions options;
        options.lines = c.stored;
        settings.setGroupOptions(options, QStringLiteral("g"));
    }
    QStringList items;
    for (int i = 1; i <= c.itemCount; ++i)
        items.append(QStringLiteral("i%1").arg(i));
    EXPECT_EQ(settings.lines(QStringLiteral("g"), items), c.expected);
    // Another group keeps the default rule.
    EXPECT_EQ(settings.lines(QStringLiteral("other"), items), items.mid(0, items.size() < 5 ? -1 : 4));
}

// The limit of four holds only when lines are absent: a stored list of six keeps all six. Stored
// i6 to i1 still comes out as i1 to i6, and stored i3, zz, i1 gives i1, i3 because zz matches no
// item. A list that matches nothing gives no lines and doesn't bring back the default.
const LinesCase kLinesCases[] = {
    {"absentNoItems", 0, std::nullopt, {}},
    {"absentFourItems", 4, std::nullopt, {"i1", "i2", "i3", "i4"}},
    {"absentSixItems", 6, std::nullopt, {"i1", "i2", "i3", "i4"}},
    {"presentSixInItemOrder", 6, QStringList{"i6", "i5", "i4", "i3", "i2", "i1"}, {"i1", "i2", "i3", "i4", "i5", "i6"}},
    {"presentUnknownDropped", 3, QStringList{"i3", "zz", "i1"}, {"i1", "i3"}},
    {"presentEmpty", 3, QStringList{}, {}},
    {"presentNoneMatch", 2, QStringList{"x"}, {}},
};
INSTANTIATE_TEST_SUITE_P(Groups, DeckSettingsLines, ::testing::ValuesIn(kLinesCases),
                         [](const auto &info) { return paramName(info.param.name); });

// MARK: setters and their commit

struct SetterCase {
    const char *name;
    // Run twice on the same object, so it must set fixed values; a toggle or a counter would make
    // the second run a real change.
    std::function<void(DeckSettings &)> apply;
    // Must be false for default values, or the case would prove nothing.
    std::function<bool(const DeckSettings::Values &)> holds;
};

static void PrintTo(const SetterCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeckSettingsSetters : public ::testing::TestWithParam<SetterCase> {};

TEST_P(DeckSettingsSetters, SaveAndNotifyOnlyOnRealChange)
{
    const SetterCase &c = GetParam();
    SettingsOnDisk disk;
    const DeckSettings::Values before = disk.settings->values();
    ASSERT_FALSE(c.holds(before)) << "the case must change the defaults";

    c.apply(*disk.settings);
    EXPECT_TRUE(c.holds(disk.settings->values()));
    // One setter call means one changed and one valuesChanged, however many fields it touches.
    EXPECT_EQ(disk.changes, 1);
    EXPECT_EQ(disk.notified, 1);
    const auto stored = disk.stored();
    ASSERT_TRUE(stored.has_value()) << "the whole file is written and decodes";
    EXPECT_EQ(*stored, disk.settings->values());

    // The same change again: nothing is saved and nothing is called.
    ASSERT_TRUE(QFile::remove(disk.path));
    // The file was just removed and any save would create it again, so its absence below shows
    // that nothing was written.
    c.apply(*disk.settings);
    EXPECT_EQ(disk.changes, 1);
    EXPECT_EQ(disk.notified, 1);
    EXPECT_FALSE(QFile::exists(disk.path));

    // A fresh object reads the change back.
    test::writeFile(disk.path, encodeJsonBytes(disk.settings->values().toJson()));
    // The skipped save left no file, so the test wrote the current values back by hand. This
    // checks that toJson and loading agree on the change.
    DeckSettings again(disk.path, disk.clock);
    EXPECT_TRUE(c.holds(again.values()));
}

// Setting a value equal to the default still counts as a change, because the entry itself is new:
// "network" already defaults to whenAvailable, yet the map must now contain it. Numbers are stored
// as given, so a span of -7 and a battery warning of 250 are kept. The checks call count before
// at, since at throws for a missing key.
const SetterCase kSetterCases[] = {
    {"setShowNever", [](DeckSettings &s) { s.setShow(Show::never, QStringLiteral("cpu")); },
     [](const auto &v) { return v.show.count(QStringLiteral("cpu")) && v.show.at(QStringLiteral("cpu")) == Show::never; }},
    {"setShowToItsDefault", [](DeckSettings &s) { s.setShow(Show::whenAvailable, QStringLiteral("network")); },
     [](const auto &v) {
         return v.show.count(QStringLiteral("network")) && v.show.at(QStringLiteral("network")) == Show::whenAvailable;
     }},
    {"setVisibleFalse", [](DeckSettings &s) { s.setVisible(false, QStringLiteral("action:abc")); },
     [](const auto &v) {
         return v.show.count(QStringLiteral("action:abc")) && v.show.at(QStringLiteral("action:abc")) == Show::never;
     }},
    {"setVisibleTrue", [](DeckSettings &s) { s.setVisible(true, QStringLiteral("gpu")); },
     [](const auto &v) { return v.show.count(QStringLiteral("gpu")) && v.show.at(QStringLiteral("gpu")) == Show::always; }},
    {"setSpanUnchecked", [](DeckSettings &s) { s.setSpan(-7, QStringLiteral("memory")); },
     [](const auto &v) { return v.span.count(QStringLiteral("memory")) && v.span.at(QStringLiteral("memory")) == -7; }},
    {"setSpanToItsDefault", [](DeckSettings &s) { s.setSpan(2, QStringLiteral("group:x")); },
     [](const auto &v) { return v.span.count(QStringLiteral("group:x")) && v.span.at(QStringLiteral("group:x")) == 2; }},
    {"setMemoryLegend", [](DeckSettings &s) { s.setMemoryLegend(false); }, [](const auto &v) { return !v.memoryLegend; }},
    {"setDiskShowsUsed", [](DeckSettings &s) { s.setDiskShowsUsed(true); }, [](const auto &v) { return v.diskShowsUsed; }},
    {"setNetworkInBits", [](DeckSettings &s) { s.setNetworkInBits(true); }, [](const auto &v) { return v.networkInBits; }},
    {"setBatteryWarningUnchecked", [](DeckSettings &s) { s.setBatteryWarning(250); },
     [](const auto &v) { return v.batteryWarning == 250; }},
    {"setGroupOptions",
     [](DeckSettings &s) {
         // All six fields differ from their defaults, so one lost on the way to the file or back
         // would be noticed.
         DeckSettings::GroupOptions o;
         o.lines = QStringList{QStringLiteral("five-hour")};
         o.compare = true;
         o.source = QStringLiteral("work");
         o.yellow = 40;
         o.red = 90;
         o.staleMinutes = 300;
         s.setGroupOptions(o, QStringLiteral("claude-code"));
     },
     [](const auto &v) {
         const auto it = v.groups.find(QStringLiteral("claude-code"));
         return it != v.groups.end() && it->second.lines == QStringList{QStringLiteral("five-hour")} && it->second.compare
                && it->second.source == QStringLiteral("work") && it->second.yellow == 40 && it->second.red == 90
                && it->second.staleMinutes == 300;
     }},
    {"setGroupOptionsDefaultsStillStored",
     [](DeckSettings &s) { s.setGroupOptions(DeckSettings::GroupOptions{}, QStringLiteral("g")); },
     [](const auto &v) { return v.groups.count(QStringLiteral("g")) == 1; }},
};
INSTANTIATE_TEST_SUITE_P(Commit, DeckSettingsSetters, ::testing::ValuesIn(kSetterCases),
                         [](const auto &info) { return paramName(info.param.name); });

TEST(DeckSettings, SetVisibleOverAWhenAvailableStoresAlways)
{
    FakeClock clock;
    DeckSettings settings(std::nullopt, clock);
    settings.setShow(Show::whenAvailable, QStringLiteral("battery"));
    // Showing a key stores always even where whenAvailable was set, so that earlier choice is
    // lost.
    settings.setVisible(true, QStringLiteral("battery"));
    EXPECT_EQ(settings.values().show.at(QStringLiteral("battery")), Show::always);
}

TEST(DeckSettings, SetGroupOptionsReplacesTheWholeEntry)
{
    FakeClock clock;
    DeckSettings settings(std::nullopt, clock);
    DeckSettings::GroupOptions first;
    first.lines = QStringList{QStringLiteral("a")};
    first.source = QStringLiteral("s");
    settings.setGroupOptions(first, QStringLiteral("g"));
    DeckSettings::GroupOptions second;
    second.red = 95;
    settings.setGroupOptions(second, QStringLiteral("g"));
    // Only red was set in second, so equality means the lines and source of first are gone. To
    // change one field, a caller has to start from the current groupOptions and pass the whole
    // struct back.
    EXPECT_EQ(settings.groupOptions(QStringLiteral("g")), second);
}

TEST(DeckSettings, ForgetActionRemovesOnlyItsShowEntry)
{
    SettingsOnDisk disk;
    disk.settings->setShow(Show::never, QStringLiteral("action:abc"));
    disk.settings->setShow(Show::never, QStringLiteral("action:keep"));
    disk.settings->setSpan(3, QStringLiteral("action:abc"));
    ASSERT_EQ(disk.changes, 3);

    // An id without a stored Show: nothing changes, nothing is saved or called.
    ASSERT_TRUE(QFile::remove(disk.path));
    // forgetAction takes the bare id and adds the "action:" prefix itself. No such key is stored
    // here, so the count stays at 3 and the removed file doesn't come back.
    disk.settings->forgetAction(QStringLiteral("nothing"));
    EXPECT_EQ(disk.changes, 3);
    EXPECT_FALSE(QFile::exists(disk.path));

    disk.settings->forgetAction(QStringLiteral("abc"));
    EXPECT_EQ(disk.changes, 4);
    const auto stored = disk.stored();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->show.count(QStringLiteral("action:abc")), 0u);
    EXPECT_EQ(stored->show.count(QStringLiteral("action:keep")), 1u);
    // The span of the forgotten action stays in the file; only its Show entry goes.
    EXPECT_EQ(stored->span.at(QStringLiteral("action:abc")), 3);
}

TEST(DeckSettings, WithoutStorageOrWithAFailedSaveTheChangeStillHoldsAndCallsBack)
{
    FakeClock clock;
    // Without a path there is nowhere to save, but values and signals must work as usual.
    DeckSettings off(std::nullopt, clock);
    int offChanges = 0;
    QObject::connect(&off, &DeckSettings::changed, [&] { ++offChanges; });
    off.setDiskShowsUsed(true);
    EXPECT_EQ(offChanges, 1);
    EXPECT_TRUE(off.diskShowsUsed());
    EXPECT_FALSE(off.storePath().has_value());

    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("data"));
    // A plain file named data stands where the folder is needed, so the folder can't be created
    // and each save fails.
    test::writeFile(blocker, "a file where the folder should be");
    DeckSettings blocked(blocker + QStringLiteral("/settings.json"), clock);
    int blockedChanges = 0;
    QObject::connect(&blocked, &DeckSettings::changed, [&] { ++blockedChanges; });
    blocked.setBatteryWarning(30);
    EXPECT_EQ(blockedChanges, 1);
    EXPECT_EQ(blocked.batteryWarning(), 30);
    // flush reports false while the change still can't be written. The change stays pending, so
    // once the blocker is removed the next flush writes it without another setter call.
    EXPECT_FALSE(blocked.flush());
    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_TRUE(blocked.flush());
    const auto json = parseJson(test::readFile(blocker + QStringLiteral("/settings.json")));
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(DeckSettings::Values::fromJson(*json)->batteryWarning, 30);
}

// MARK: reading settings.json

TEST(DeckSettings, FileIsWrittenCompactWithMembersInOrder)
{
    SettingsOnDisk disk;
    // The slash in the id shows how it is escaped: the file must hold a backslash before it, which
    // the C++ literal below writes as two.
    disk.settings->setShow(Show::never, QStringLiteral("action:a/b"));
    DeckSettings::GroupOptions options;
    disk.settings->setGroupOptions(options, QStringLiteral("claude-code"));
    const QByteArray bytes = test::readFile(disk.path);
    // None of the keys or values used here has a space, so any space found would come from
    // formatting.
    EXPECT_FALSE(bytes.contains(' ')) << bytes.constData();
    EXPECT_TRUE(bytes.contains("action:a\\/b")) << bytes.constData();
    const auto json = parseJson(bytes);
    ASSERT_TRUE(json.has_value());
    std::vector<std::string> keys;
    // The expected order isn't alphabetical, so this works only while the parsed object keeps its
    // members in file order. A sorting container would put batteryWarning first.
    for (const auto &[key, value] : json->items())
        keys.push_back(key);
    const std::vector<std::string> expected{"show",          "span",           "memoryLegend", "diskShowsUsed",
                                            "networkInBits", "batteryWarning", "groups"};
    EXPECT_EQ(keys, expected);
    std::vector<std::string> groupKeys;
    for (const auto &[key, value] : (*json)["groups"]["claude-code"].items())
        groupKeys.push_back(key);
    // lines and source are absent, so they are omitted.
    EXPECT_EQ(groupKeys, (std::vector<std::string>{"compare", "yellow", "red", "staleMinutes"}));
}

struct FileCase {
    const char *name;
    const char *text;
    // True if the whole text is accepted. There is no partial result: one bad member rejects
    // everything.
    bool decodes;
};

static void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeckSettingsFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(DeckSettingsFile, DecodesWholeOrFallsBackToDefaultsAndKeepsTheFileAside)
{
    const FileCase &c = GetParam();
    const QByteArray text(c.text);
    SettingsOnDisk disk(&text);
    if (c.decodes) {
        // Decodes the same text directly, so this checks that loading gives the same result as
        // fromJson, not what each value is.
        const auto expected = DeckSettings::Values::fromJson(*parseJson(text));
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(disk.settings->values(), *expected);
        EXPECT_NE(disk.settings->values(), DeckSettings::Values{}) << "the case must differ from the defaults";
    } else {
        EXPECT_EQ(disk.settings->values(), DeckSettings::Values{});
    }
    EXPECT_EQ(test::readFile(disk.path), text) << "reading writes nothing";

    // The first save is the moment an unreadable file is put aside, before new settings take its
    // place. Loading alone leaves it untouched.
    disk.settings->setSpan(4, QStringLiteral("cpu"));
    const QStringList aside = disk.keptAside();
    if (c.decodes) {
        EXPECT_TRUE(aside.isEmpty());
    } else {
        ASSERT_EQ(aside.size(), 1);
        // The copy must match the original text byte for byte, so that its content can still be
        // recovered.
        EXPECT_EQ(test::readFile(disk.dir.filePath(QStringLiteral("data/") + aside.first())), text);
    }
    // By now settings.json is a good file, so a second save must not add another copy.
    disk.settings->setSpan(5, QStringLiteral("cpu"));
    EXPECT_EQ(disk.keptAside().size(), aside.size()) << "kept aside once only";
    ASSERT_TRUE(disk.stored().has_value());
    EXPECT_EQ(disk.stored()->span.at(QStringLiteral("cpu")), 5);
}

// Joined to its neighbours by literal concatenation, so the text before it must end with a comma
// and the text after it must start with one. Its networkInBits is true, unlike the default, which
// is what makes "unknownMembersIgnored" differ from default values.
#define GOOD_REST R"("memoryLegend":true,"diskShowsUsed":false,"networkInBits":true,"batteryWarning":20)"
// Missing, null or wrongly typed required members reject the file, while unknown members are
// ignored and a null lines or source counts as absent. Many failing rows also set cpu to never, so
// a partly applied file would differ from the defaults. Numbers must be whole and fit a signed
// 64-bit integer: 9223372036854775807 is accepted, one more is not, and 1.5, true and 1e300 are
// refused. Range isn't checked beyond that, so a warning of -1 loads.
const FileCase kFileCases[] = {
    {"example",
     R"({"show":{"network":"always","action:notes":"never"},"span":{"memory":1},)" GOOD_REST
     R"(,"groups":{"claude-code":{"compare":false,"yellow":50,"red":80,"staleMinutes":30}}})",
     true},
    {"unknownMembersIgnored", R"({"show":{},"span":{},"extra":[1],)" GOOD_REST R"(,"groups":{}})", true},
    {"groupWithLinesAndSource",
     R"({"show":{},"span":{"group:g":3},)" GOOD_REST
     R"(,"groups":{"g":{"lines":["a","b"],"compare":true,"source":"x","yellow":1,"red":2,"staleMinutes":3}}})",
     true},
    {"nullOptionalsAreAbsent",
     R"({"show":{},"span":{},)" GOOD_REST
     R"(,"groups":{"g":{"lines":null,"compare":true,"source":null,"yellow":1,"red":2,"staleMinutes":3}}})",
     true},
    {"hugeStaleMinutes",
     R"({"show":{},"span":{},)" GOOD_REST
     R"(,"groups":{"g":{"compare":false,"yellow":50,"red":80,"staleMinutes":9223372036854775807}}})",
     true},
    {"negativeWarning", R"({"show":{},"span":{},"memoryLegend":true,"diskShowsUsed":false,"networkInBits":false,"batteryWarning":-1,"groups":{}})", true},
    {"notJson", "{\"show\":", false},
    {"empty", "", false},
    {"array", "[]", false},
    {"missingShow", R"({"span":{},)" GOOD_REST R"(,"groups":{}})", false},
    {"missingGroups", R"({"show":{},"span":{},)" GOOD_REST "}", false},
    {"missingBatteryWarning",
     R"({"show":{"cpu":"never"},"span":{},"memoryLegend":true,"diskShowsUsed":false,"networkInBits":true,"groups":{}})", false},
    {"nullMember", R"({"show":{"cpu":"never"},"span":{},"memoryLegend":null,"diskShowsUsed":false,"networkInBits":true,"batteryWarning":20,"groups":{}})", false},
    {"badShowName", R"({"show":{"cpu":"hidden"},"span":{},)" GOOD_REST R"(,"groups":{}})", false},
    {"showNotString", R"({"show":{"cpu":1},"span":{},)" GOOD_REST R"(,"groups":{}})", false},
    {"spanFraction", R"({"show":{"cpu":"never"},"span":{"cpu":1.5},)" GOOD_REST R"(,"groups":{}})", false},
    {"spanBoolean", R"({"show":{"cpu":"never"},"span":{"cpu":true},)" GOOD_REST R"(,"groups":{}})", false},
    {"spanTooLarge", R"({"show":{"cpu":"never"},"span":{"cpu":18446744073709551615},)" GOOD_REST R"(,"groups":{}})", false},
    {"warningHuge", R"({"show":{"cpu":"never"},"span":{},"memoryLegend":true,"diskShowsUsed":false,"networkInBits":true,"batteryWarning":1e300,"groups":{}})", false},
    {"legendNotBool", R"({"show":{"cpu":"never"},"span":{},"memoryLegend":1,"diskShowsUsed":false,"networkInBits":true,"batteryWarning":20,"groups":{}})", false},
    {"groupWithoutStaleMinutes",
     R"({"show":{"cpu":"never"},"span":{},)" GOOD_REST R"(,"groups":{"g":{"compare":false,"yellow":50,"red":80}}})", false},
    {"groupWithoutCompare",
     R"({"show":{"cpu":"never"},"span":{},)" GOOD_REST R"(,"groups":{"g":{"yellow":50,"red":80,"staleMinutes":30}}})", false},
    {"groupLinesNotStrings",
     R"({"show":{},"span":{},)" GOOD_REST R"(,"groups":{"g":{"lines":[1],"compare":false,"yellow":50,"red":80,"staleMinutes":30}}})", false},
    {"groupStaleMinutesOverflow",
     R"({"show":{},"span":{},)" GOOD_REST R"(,"groups":{"g":{"compare":false,"yellow":50,"red":80,"staleMinutes":9223372036854775808}}})", false},
};
#undef GOOD_REST
// Each row builds its own temporary folder, so files kept aside by one case can't be counted in
// another.
INSTANTIATE_TEST_SUITE_P(Files, DeckSettingsFile, ::testing::ValuesIn(kFileCases),
                         [](const auto &info) { return paramName(info.param.name); });
