/*
 * Checks which widgets and action buttons a deck hides or drops, which options its widget entries
 * carry, and when a change is announced. Apart from two hand-wired tests, the cases build a World,
 * which joins real settings, action and feed stores to a fake clock and a fake Machine, and then
 * question its DeckVisibility. Settings and posts go in first and the question comes after.
 * compute() leaves no trace, while refresh() records a snapshot in last() and compares the next
 * one with it, so the second refresh is the earliest that can announce anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include <QStringList>

#include "actions/actionstore.h"
#include "base/iconcatalog.h"
#include "base/resources.h"
#include "base/translations.h"
#include "platform/filebookmark.h"
#include "feeds/feedstore.h"
#include "platform/fake/fakeclock.h"
#include "deck/deckvisibility.h"

using namespace brimtile;
using Show = DeckSettings::Show;
using Snapshot = DeckVisibility::Snapshot;

namespace {

// The same text fills the first two fields. Expected action lists hold this bare id, while
// settings address the button with a prefix, as in action:notes for the id notes.
Action action(const char *id, Action::Kind kind)
{
    return Action{QString::fromUtf8(id), QString::fromUtf8(id), Action::Icon::withGlyph(QStringLiteral("bolt")),
                  QStringLiteral("blue"), std::move(kind)};
}
Action app(const char *id, const char *desktopId)
{
    return action(id, Action::Kind::openApp(QString::fromUtf8(desktopId)));
}
// The path stays a byte array because Machine::files is keyed by bytes, so the fake file test
// matches it byte for byte without a text conversion.
Action file(const char *id, const char *path)
{
    return action(id, Action::Kind::openFile(QByteArray(path), QStringLiteral("f")));
}
Action monitor(const char *id)
{
    return action(id, Action::Kind::monitorInput(15, 17));
}
// A webhook depends on no condition, so it stays visible even when set to whenAvailable. Only
// never hides it, which makes it the control button in several cases.
Action hook(const char *id)
{
    return action(id, Action::Kind::webhook(QStringLiteral("http://127.0.0.1:9/x"), QStringLiteral("POST")));
}
Action media(const char *id)
{
    return action(id, Action::Kind::media(QStringLiteral("playPause")));
}

// The machine a case runs on: the fake answers, plus the installed apps and
// present files, with a count of every question asked.
struct Machine {
    // Cases fill this struct by position, so Machine{true, true, true, false, {}, {}} means on
    // battery, with network and GPU, without a switchable monitor, apps or files. A field inserted
    // in the middle would silently shift the meaning of those rows. With the defaults, the battery
    // and gpu widgets are hidden.
    bool onBattery = false;
    bool network = true;
    bool gpu = false;
    bool monitor = false;
    std::set<QString> apps;
    std::set<QByteArray> files;
};

// One counter per condition, raised whenever the question is put, whatever the answer. Tests
// compare the counts to prove that a condition was not consulted at all, which the resulting lists
// alone could not show.
struct Asked {
    int battery = 0;
    int network = 0;
    int gpu = 0;
    int monitor = 0;
    int apps = 0;
    int files = 0;
};

// The options of one key in a map, or null.
const WidgetOptions *findWidgetOptions(const WidgetOptionsMap &map, const QString &key)
{
    const auto it = std::find_if(map.cbegin(), map.cend(), [&key](const auto &entry) { return entry.first == key; });
    // The pointer refers into the map passed in, so the map has to outlive it. Callers therefore
    // keep the result of widgetOptions() in a local before searching it.
    return it == map.cend() ? nullptr : &it->second;
}

// What the stores of these tests load with: the app's icons and tables.
ActionStore::Resources storeResources(const TranslationTables &translations)
{
    return ActionStore::bundledResources(IconCatalog::bundled(), translations);
}

// A feed post made at the current time; the clock then moves on.
struct Post {
    // The clock moves after the post is stored, so minutesLater becomes part of its age. In a
    // list, later entries age the earlier posts too: with 0 and then 30, both posts are 30 minutes
    // old when the deck is computed.
    const char *body;
    int minutesLater;
};

// A deck world built from real stores: settings in memory, an action store
// with the case's actions, a feed store fed by real posts on a fake clock.
struct World {
    // Declaration order matters, because members are built in this order. The clock comes before
    // the stores constructed with it, and translations comes before actions, whose resources are
    // made from it. Since visibility is declared after the stores, it is also destroyed before
    // them.
    FakeClock clock;
    Machine machine;
    Asked asked;
    DeckSettings settings{std::nullopt, clock};
    const TranslationTables translations{resourcesDir()};
    ActionStore actions;
    FeedStore feeds{std::nullopt, clock};
    std::unique_ptr<DeckVisibility> visibility;
    int widgetsChanges = 0;
    QList<qint64> revisions;

    // The condition lambdas capture this, so a World has to stay at the address where it was
    // built. They read machine anew at each call, which lets a test change the machine midway and
    // see the effect in the next computation.
    explicit World(QList<Action> list = {}, Machine m = {})
        : machine(std::move(m))
        , actions(std::nullopt, clock, std::move(list), QStringLiteral("pt-BR"), storeResources(translations))
    {
        DeckConditions conditions;
        conditions.isOnBattery = [this] { ++asked.battery; return machine.onBattery; };
        conditions.hasNetwork = [this] { ++asked.network; return machine.network; };
        conditions.canReadGPU = [this] { ++asked.gpu; return machine.gpu; };
        conditions.hasSwitchableMonitor = [this] { ++asked.monitor; return machine.monitor; };
        conditions.isInstalled = [this](const QString &id) { ++asked.apps; return machine.apps.count(id) > 0; };
        conditions.fileExists = [this](const QByteArray &b) { ++asked.files; return machine.files.count(b) > 0; };
        // Freshness is judged by the same fake clock that stamps the posts, so advancing it ages
        // them exactly, without any real waiting.
        conditions.now = [this] { return clock.now(); };
        visibility = std::make_unique<DeckVisibility>(settings, actions, feeds, std::move(conditions));
        // The default setting of a button depends on its kind: an app button starts as
        // whenAvailable, a webhook as always. The settings learn the kind through this lookup, so
        // without it the default cases for actions could not hold.
        settings.setActionKind(visibility->actionKindLookup());
        QObject::connect(visibility.get(), &DeckVisibility::widgetsChanged, [this] { ++widgetsChanges; });
        // Records the announced revisions apart from the store's own counter, so a refresh can be
        // checked both for raising the revision and for telling listeners about it once.
        QObject::connect(&actions, &ActionStore::changed, [this](qint64 revision) { revisions.append(revision); });
    }

    void post(const char *body, int minutesLater = 0)
    {
        // ASSERT_EQ returns only from this helper. After a refused post the test itself goes on,
        // with the failure recorded and the clock not advanced.
        ASSERT_EQ(feeds.apply(QByteArray(body)), FeedStore::PostResult::Accepted) << body;
        clock.advance(std::chrono::minutes(minutesLater));
    }
};

// Posts used by the tables.
#define CLAUDE_WORK                                                                                                    \
    R"({"source":"work","group":{"id":"claude-code","title":"Claude Code"},"items":[)"                                 \
    R"({"id":"five-hour","kind":"percent","label":"5 h","value":40},)"                                                 \
    R"({"id":"week","kind":"percent","label":"Semana","value":10}]})"
// A second source in the same group as CLAUDE_WORK, with one session and no items. Its ttl is 60,
// yet the compute table still expects the sessions key in the hidden list 30 minutes later, so
// that key does not vanish when the session outlives its ttl.
#define CLAUDE_HOME_WITH_SESSION                                                                                       \
    R"({"source":"home","group":{"id":"claude-code","title":"Claude Code"},"items":[],)"                               \
    R"("activity":{"id":"s1","state":"working","ttl":60}})"
#define BUILD_COMPARED                                                                                                 \
    R"({"source":"ci","group":{"id":"builds","title":"Builds"},"items":[)"                                             \
    R"({"id":"main","kind":"percent","label":"main","value":90,"compare":true}]})"
// This source names no group. In the compute table its item never appears under a key of its own,
// and it gets no entry in the widget options either.
#define LOOSE_COMPARED                                                                                                 \
    R"({"source":"loose","items":[{"id":"disk","kind":"percent","label":"disk","value":5,"compare":true}]})"

// QStringList compares element by element, so an expectation built here fixes the order of the
// keys as well as their presence, and a repeated key has to be repeated in the expectation.
QStringList keys(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *k : list)
        out.append(QString::fromUtf8(k));
    return out;
}

// GoogleTest uses the result as part of the test's name, so the names in the tables have to be
// unique and made of letters and digits, without spaces.
std::string nameOf(const char *name)
{
    return name;
}

} // namespace

// GoogleTest finds PrintTo through the namespace of the argument's type. QString lives in the
// global namespace, so this overload has to stand outside the unnamed namespace above, or failures
// would not use it.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// MARK: compute()

struct ComputeCase {
    const char *name;
    // Keys carry their full prefix here, such as group:claude-code, action:notes or
    // feed:work:week; system widgets have bare names.
    std::vector<std::pair<const char *, Show>> shows;
    std::vector<std::pair<const char *, qint64>> staleMinutes; // group id → minutes
    Machine machine;
    std::vector<Post> posts;
    QList<Action> actions;
    // Expected keys of whatever the deck does not show, for either reason: set to never, or
    // whenAvailable with the condition unmet.
    QStringList hiddenWidgets;
    // The part of hiddenWidgets that is set to never. In systemWidgetsNeverInOrder, battery is
    // hidden merely because the machine runs on mains, so it is missing here while cpu, disk,
    // network and gpu are listed.
    QStringList offWidgets;
    // Holds bare ids in the order of the action list, not in the order in which the settings were
    // made: actionSettingsInStoreOrder sets play before calc but expects calc first.
    QStringList hiddenActions;
    QStringList offActions;
};

static void PrintTo(const ComputeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state of its own; each case builds its World in the test body, so nothing carries over
// from one row to the next.
class DeckVisibilityCompute : public ::testing::TestWithParam<ComputeCase> {};

TEST_P(DeckVisibilityCompute, ListsWhatTheDeckHidesAndDrops)
{
    const ComputeCase &c = GetParam();
    World world(c.actions, c.machine);
    for (const auto &[key, show] : c.shows)
        world.settings.setShow(show, QString::fromUtf8(key));
    // setGroupOptions takes the bare group id, unlike setShow above, which takes the prefixed key.
    // Confusing the two would store the options under a key that the group does not use.
    for (const auto &[group, minutes] : c.staleMinutes) {
        DeckSettings::GroupOptions options;
        options.staleMinutes = minutes;
        world.settings.setGroupOptions(options, QString::fromUtf8(group));
    }
    for (const Post &p : c.posts)
        world.post(p.body, p.minutesLater);

    const Snapshot snapshot = world.visibility->compute();
    EXPECT_EQ(snapshot.hiddenWidgets, c.hiddenWidgets);
    EXPECT_EQ(snapshot.offWidgets, c.offWidgets);
    EXPECT_EQ(snapshot.hiddenActions, c.hiddenActions);
    EXPECT_EQ(snapshot.offActions, c.offActions);
    // Off entries have to be hidden as well. This holds for any row, so it is checked apart from
    // the row's own lists and would also catch a table entry that contradicts itself.
    for (const QString &off : snapshot.offWidgets)
        EXPECT_TRUE(snapshot.hiddenWidgets.contains(off)) << off.toStdString();
    for (const QString &off : snapshot.offActions)
        EXPECT_TRUE(snapshot.hiddenActions.contains(off)) << off.toStdString();

    // Computing changes nothing and tells no one.
    EXPECT_FALSE(world.visibility->last().has_value());
    EXPECT_EQ(world.widgetsChanges, 0);
    EXPECT_TRUE(world.revisions.isEmpty());
    // Neither clock nor machine has moved, so a second computation must give an equal snapshot. A
    // difference would mean that the first one had left something behind.
    EXPECT_EQ(world.visibility->compute(), snapshot);
}

// With the default stale time, CLAUDE_WORK hides nothing at 29 minutes, but at 30 its group key,
// both items and a sessions key of the group go together. A group set to always stays even at 600
// minutes, and one set to never lands in the off list too. Items follow their group, so never on
// feed:work:week has no effect. The comparison row expects feed-compare twice, after the builds
// group and at the end, so the key must not be reduced to one.
const ComputeCase kComputeCases[] = {
    {"defaultsOnMains", {}, {}, Machine{}, {}, {}, keys({"battery", "gpu"}), {}, {}, {}},
    {"defaultsOnBatteryWithoutNetwork", {}, {}, Machine{true, false, true, false, {}, {}}, {}, {},
     keys({"network"}), {}, {}, {}},
    {"systemWidgetsNeverInOrder",
     {{"gpu", Show::never}, {"disk", Show::never}, {"cpu", Show::never}, {"network", Show::never}},
     {}, Machine{}, {}, {},
     keys({"cpu", "disk", "network", "battery", "gpu"}), keys({"cpu", "disk", "network", "gpu"}), {}, {}},
    {"whenAvailableWithoutConditionIsAlways",
     {{"cpu", Show::whenAvailable}, {"memory", Show::whenAvailable}, {"disk", Show::whenAvailable}},
     {}, Machine{true, true, true, false, {}, {}}, {}, {}, {}, {}, {}, {}},
    {"conditionalWidgetsAlways",
     {{"network", Show::always}, {"battery", Show::always}, {"gpu", Show::always}},
     {}, Machine{false, false, false, false, {}, {}}, {}, {}, {}, {}, {}, {}},
    {"freshGroupShown", {}, {}, Machine{true, true, true, false, {}, {}},
     {{CLAUDE_WORK, 29}}, {}, {}, {}, {}, {}},
    {"staleGroupHidesItsItemsAndSessions", {}, {}, Machine{true, true, true, false, {}, {}},
     {{CLAUDE_WORK, 0}, {CLAUDE_HOME_WITH_SESSION, 30}}, {},
     keys({"group:claude-code", "feed:work:five-hour", "feed:work:week", "sessions:claude-code"}), {}, {}, {}},
    {"staleGroupSetAlwaysStays", {{"group:claude-code", Show::always}}, {}, Machine{true, true, true, false, {}, {}},
     {{CLAUDE_WORK, 600}}, {}, {}, {}, {}, {}},
    {"groupNeverDropsEverything", {{"group:claude-code", Show::never}}, {}, Machine{true, true, true, false, {}, {}},
     {{CLAUDE_WORK, 1}}, {},
     keys({"group:claude-code", "feed:work:five-hour", "feed:work:week"}),
     keys({"group:claude-code", "feed:work:five-hour", "feed:work:week"}), {}, {}},
    {"itemOwnSettingIsNotConsulted",
     {{"feed:work:week", Show::never}, {"sessions:claude-code", Show::never}}, {},
     Machine{true, true, true, false, {}, {}}, {{CLAUDE_WORK, 0}, {CLAUDE_HOME_WITH_SESSION, 5}}, {}, {}, {}, {}, {}},
    {"groupsInOrderWithComparison", {}, {}, Machine{true, true, true, false, {}, {}},
     {{BUILD_COMPARED, 0}, {LOOSE_COMPARED, 0}, {CLAUDE_WORK, 45}}, {},
     keys({"group:builds", "feed:ci:main", "feed-compare", "group:claude-code", "feed:work:five-hour", "feed:work:week",
           "feed-compare"}),
     {}, {}, {}},
    {"longerStaleTimeKeepsGroupFresh", {}, {{"claude-code", 60}}, Machine{true, true, true, false, {}, {}},
     {{CLAUDE_WORK, 59}}, {}, {}, {}, {}, {}},
    {"hugeStaleTimeNeverOverflows", {}, {{"claude-code", std::numeric_limits<qint64>::max()}},
     Machine{true, true, true, false, {}, {}}, {{CLAUDE_WORK, 60 * 24 * 365}}, {}, {}, {}, {}, {}},
    {"negativeStaleTimeIsNeverFresh", {}, {{"claude-code", -5}}, Machine{true, true, true, false, {}, {}},
     {{CLAUDE_WORK, 0}}, {}, keys({"group:claude-code", "feed:work:five-hour", "feed:work:week"}), {}, {}, {}},
    {"actionsByDefault", {}, {},
     Machine{false, true, true, false, {QStringLiteral("org.gnome.Calculator")}, {QByteArray("/srv/here.txt")}}, {},
     QList<Action>{app("calc", "org.gnome.Calculator"), app("notes", "org.example.Notes"), file("here", "/srv/here.txt"),
                   file("gone", "/srv/gone.txt"), monitor("input"), hook("hook"), media("play")},
     keys({"battery"}), {}, keys({"notes", "gone", "input"}), {}},
    {"actionsWithMonitor", {}, {}, Machine{false, true, true, true, {}, {}}, {},
     QList<Action>{monitor("input"), app("notes", "org.example.Notes")}, keys({"battery"}), {}, keys({"notes"}), {}},
    {"actionSettingsInStoreOrder",
     {{"action:notes", Show::always}, {"action:hook", Show::whenAvailable}, {"action:play", Show::never},
      {"action:calc", Show::never}},
     {}, Machine{false, true, true, false, {}, {}}, {},
     QList<Action>{app("calc", "org.gnome.Calculator"), hook("hook"), app("notes", "org.example.Notes"),
                   media("play"), file("gone", "/srv/gone.txt")},
     keys({"battery"}), {}, keys({"calc", "play", "gone"}), keys({"calc", "play"})},
    {"settingsOfMissingActionsIgnored", {{"action:removed", Show::never}}, {}, Machine{false, true, true, false, {}, {}},
     {}, QList<Action>{hook("hook")}, keys({"battery"}), {}, {}, {}},
};
INSTANTIATE_TEST_SUITE_P(Worlds, DeckVisibilityCompute, ::testing::ValuesIn(kComputeCases),
                         [](const auto &info) { return nameOf(info.param.name); });

// A condition may be costly to answer, so it should be asked only where the answer can change the
// result. Here each of the six conditions has exactly one item that depends on it, and one
// computation asks each of them once.
TEST(DeckVisibility, ConditionsAreAskedOnlyForWhenAvailableItems)
{
    World world({app("notes", "org.example.Notes"), file("doc", "/srv/doc.txt"), monitor("input"), hook("hook")});
    world.visibility->compute();
    EXPECT_EQ(world.asked.network, 1);
    EXPECT_EQ(world.asked.battery, 1);
    EXPECT_EQ(world.asked.gpu, 1);
    EXPECT_EQ(world.asked.apps, 1);
    EXPECT_EQ(world.asked.files, 1);
    EXPECT_EQ(world.asked.monitor, 1);

    // Nothing is cached: a second computation asks again.
    world.visibility->compute();
    EXPECT_EQ(world.asked.apps, 2);

    for (const char *key : {"network", "battery", "gpu", "action:notes", "action:doc"})
        world.settings.setShow(Show::always, QString::fromUtf8(key));
    // Never settles the matter without a question, just as always does, so the monitor condition
    // must stay silent as well.
    world.settings.setShow(Show::never, QStringLiteral("action:input"));
    // A copy, not a reference, so the comparisons below count only what the third computation
    // asks.
    const Asked before = world.asked;
    world.visibility->compute();
    EXPECT_EQ(world.asked.network, before.network);
    EXPECT_EQ(world.asked.battery, before.battery);
    EXPECT_EQ(world.asked.gpu, before.gpu);
    EXPECT_EQ(world.asked.apps, before.apps);
    EXPECT_EQ(world.asked.files, before.files);
    EXPECT_EQ(world.asked.monitor, before.monitor);
}

// Wired by hand because World sets each condition. canReadGPU, isInstalled and fileExists are left
// empty here, and an empty one has to count as unmet instead of being called.
TEST(DeckVisibility, UnsetConditionsAnswerFalse)
{
    // The lambdas read these variables by reference, so flipping them later changes the answers of
    // the DeckVisibility already built. They are declared before it and therefore outlive it.
    bool onBattery = false;
    bool network = true;
    bool switchable = false;
    FakeClock clock;
    DeckSettings settings(std::nullopt, clock);
    const TranslationTables translations(resourcesDir());
    ActionStore actions(std::nullopt, clock, {monitor("input")}, QStringLiteral("pt-BR"), storeResources(translations));
    FeedStore feeds(std::nullopt, clock);
    DeckConditions conditions;
    conditions.isOnBattery = [&] { return onBattery; };
    conditions.hasNetwork = [&] { return network; };
    conditions.hasSwitchableMonitor = [&] { return switchable; };
    DeckVisibility visibility(settings, actions, feeds, conditions);
    settings.setActionKind(visibility.actionKindLookup());
    // No GPU test is set: the GPU is hidden.
    EXPECT_EQ(visibility.compute().hiddenWidgets, keys({"battery", "gpu"}));
    EXPECT_EQ(visibility.compute().hiddenActions, keys({"input"}));
    // On battery and without network, the battery widget appears and the network widget goes. The
    // gpu key stays in the list, since its missing condition cannot change its answer.
    onBattery = true;
    network = false;
    switchable = true;
    EXPECT_EQ(visibility.compute().hiddenWidgets, keys({"network", "gpu"}));
    EXPECT_TRUE(visibility.compute().hiddenActions.isEmpty());
}

// MARK: isFresh

TEST(DeckVisibility, FreshnessEdges)
{
    // A group is fresh while its age is strictly below the stale time. For 30 minutes the limit is
    // 1800 seconds, so 1799 is fresh and 1800 is not, and zero minutes fails even at age 0. The
    // extreme values do not fit into 64 bits once multiplied by 60; the largest must still count
    // as fresh after a century and the smallest as never fresh, instead of wrapping round.
    const struct {
        const char *name;
        qint64 staleMinutes;
        qint64 ageSeconds;
        bool fresh;
    } cases[] = {
        {"justPosted", 30, 0, true},
        {"oneSecondBeforeStale", 30, 30 * 60 - 1, true},
        {"exactlyStale", 30, 30 * 60, false},
        {"pastStale", 30, 31 * 60, false},
        {"zeroMinutes", 0, 0, false},
        {"hugeMinutes", std::numeric_limits<qint64>::max(), 100 * 365 * 24 * 3600LL, true},
        {"hugeNegativeMinutes", std::numeric_limits<qint64>::min(), 0, false},
    };
    for (const auto &c : cases) {
        // A new World for each case gives it a single post and its own clock, so ages do not add
        // up across the loop.
        World world;
        DeckSettings::GroupOptions options;
        options.staleMinutes = c.staleMinutes;
        world.settings.setGroupOptions(options, QStringLiteral("claude-code"));
        world.post(CLAUDE_WORK);
        world.clock.advance(std::chrono::seconds(c.ageSeconds));
        EXPECT_EQ(world.visibility->isFresh(QStringLiteral("claude-code")), c.fresh) << c.name;
    }
    // A group that no source has posted to has no age at all and counts as not fresh.
    World never;
    EXPECT_FALSE(never.visibility->isFresh(QStringLiteral("claude-code")));
}

// MARK: widgetOptions()

TEST(DeckVisibility, WidgetOptionsByDefault)
{
    World world;
    const WidgetOptionsMap map = world.visibility->widgetOptions();
    QStringList order;
    for (const auto &[key, options] : map)
        order.append(key);
    // This order differs from that of compute(), which lists gpu after battery. Entries are
    // present for gpu and battery although both widgets are hidden on the default machine, so
    // options do not depend on visibility.
    EXPECT_EQ(order, keys({"cpu", "gpu", "memory", "disk", "network", "battery"}));
    const struct {
        const char *key;
        const char *json;
    } expected[] = {
        {"cpu", R"({"span":1})"},
        {"gpu", R"({"span":1})"},
        {"memory", R"({"span":2,"legend":true})"},
        {"disk", R"({"span":1,"number":"free"})"},
        {"network", R"({"span":1,"unit":"bytes"})"},
        {"battery", R"({"span":1,"warnBelow":20})"},
    };
    for (const auto &e : expected) {
        const WidgetOptions *options = findWidgetOptions(map, QString::fromUtf8(e.key));
        ASSERT_NE(options, nullptr) << e.key;
        // Comparing encoded text instead of values also pins the order of the members and the form
        // of the numbers.
        EXPECT_EQ(encodeJson(options->toJson()), e.json) << e.key;
    }
}

struct OptionsCase {
    const char *name;
    // May be null, which leaves the settings at their defaults; the test checks before calling it.
    std::function<void(DeckSettings &)> change;
    // Posted in turn before the settings change, with no time passing between the posts.
    std::vector<const char *> posts;
    const char *key;
    const char *json; // nullptr: no entry for the key
};

static void PrintTo(const OptionsCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeckVisibilityOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(DeckVisibilityOptions, CarryEachSetting)
{
    const OptionsCase &c = GetParam();
    World world;
    for (const char *body : c.posts)
        world.post(body);
    if (c.change)
        c.change(world.settings);
    const WidgetOptionsMap map = world.visibility->widgetOptions();
    const WidgetOptions *options = findWidgetOptions(map, QString::fromUtf8(c.key));
    // A row without JSON states that the key must have no entry. It returns here because the
    // checks below dereference the options.
    if (!c.json) {
        EXPECT_EQ(options, nullptr);
        return;
    }
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(encodeJson(options->toJson()), c.json);
    // The entry decodes back to itself.
    EXPECT_EQ(WidgetOptions::fromJson(options->toJson()).toOptional(), *options);
    EXPECT_EQ(findWidgetOptions(map, QStringLiteral("cpu")) != nullptr, true) << "all six system keys stay";
    // Looks for the key directly followed by its JSON in the encoding of the whole map, which
    // shows that the entry is written under its own key and unchanged by its neighbours.
    EXPECT_EQ(encodeJson(widgetOptionsJson(map)).find(std::string("\"") + c.key + "\":" + c.json) != std::string::npos,
              true);
}

// Shares group g with THREE_ITEMS_FIRST, and both have an item with the id a. Together they offer
// more than the four lines a group shows by default.
#define SIX_ITEMS                                                                                                      \
    R"({"source":"big","group":{"id":"g","title":"G"},"items":[)"                                                      \
    R"({"id":"a","kind":"percent","label":"a","value":1},{"id":"b","kind":"percent","label":"b","value":1},)"          \
    R"({"id":"c","kind":"percent","label":"c","value":1},{"id":"d","kind":"percent","label":"d","value":1},)"          \
    R"({"id":"e","kind":"percent","label":"e","value":1},{"id":"f","kind":"percent","label":"f","value":1}]})"
// Its ids are deliberately unsorted: posted alone it yields z, a, y, so items keep the order of
// the post. It goes in before SIX_ITEMS, yet the items of big are expected first, so the order of
// arrival does not decide the order of sources.
#define THREE_ITEMS_FIRST                                                                                              \
    R"({"source":"small","group":{"id":"g","title":"G"},"items":[)"                                                    \
    R"({"id":"z","kind":"percent","label":"z","value":1},{"id":"a","kind":"percent","label":"a","value":1},)"          \
    R"({"id":"y","kind":"percent","label":"y","value":1}]})"

// The rows without a change pin the defaults: span 1 for gpu, span 2 for a group, at most four
// lines, and colour limits 50 and 80. Rows ending in nullptr name keys that get no entry, namely
// single feed items, the comparison, actions, and the sessions of a group without activity.
const OptionsCase kOptionsCases[] = {
    {"memoryLegendOff", [](DeckSettings &s) { s.setMemoryLegend(false); }, {}, "memory", R"({"span":2,"legend":false})"},
    {"memorySpan", [](DeckSettings &s) { s.setSpan(1, QStringLiteral("memory")); }, {}, "memory",
     R"({"span":1,"legend":true})"},
    {"diskUsed", [](DeckSettings &s) { s.setDiskShowsUsed(true); }, {}, "disk", R"({"span":1,"number":"used"})"},
    {"networkBits", [](DeckSettings &s) { s.setNetworkInBits(true); }, {}, "network", R"({"span":1,"unit":"bits"})"},
    {"batteryWarning", [](DeckSettings &s) { s.setBatteryWarning(35); }, {}, "battery", R"({"span":1,"warnBelow":35})"},
    {"cpuSpan", [](DeckSettings &s) { s.setSpan(3, QStringLiteral("cpu")); }, {}, "cpu", R"({"span":3})"},
    {"gpuEvenWhenUnreadable", nullptr, {}, "gpu", R"({"span":1})"},
    {"groupDefaultsFirstFourLines", nullptr, {THREE_ITEMS_FIRST, SIX_ITEMS}, "group:g",
     R"({"span":2,"lines":["a","b","c","d"],"compare":false,"yellow":50,"red":80})"},
    {"groupFewItemsAllLines", nullptr, {THREE_ITEMS_FIRST}, "group:g",
     R"({"span":2,"lines":["z","a","y"],"compare":false,"yellow":50,"red":80})"},
    {"groupChosenOptions",
     [](DeckSettings &s) {
         DeckSettings::GroupOptions o;
         // The choice is a filter, not an order. The group's own order gives f before y, and nope
         // matches no item, so the expected lines are f and y.
         o.lines = QStringList{QStringLiteral("y"), QStringLiteral("f"), QStringLiteral("nope")};
         o.compare = true;
         // The source member is written only when one is chosen; the default rows have no such
         // member.
         o.source = QStringLiteral("small");
         o.yellow = 60;
         o.red = 95;
         s.setGroupOptions(o, QStringLiteral("g"));
         s.setSpan(4, QStringLiteral("group:g"));
     },
     {THREE_ITEMS_FIRST, SIX_ITEMS}, "group:g",
     R"({"span":4,"lines":["f","y"],"compare":true,"source":"small","yellow":60,"red":95})"},
    {"sessionsWithActivity", [](DeckSettings &s) { s.setSpan(3, QStringLiteral("sessions:claude-code")); },
     {CLAUDE_HOME_WITH_SESSION}, "sessions:claude-code", R"({"span":3})"},
    {"groupWithOnlySessionsHasNoLines", nullptr, {CLAUDE_HOME_WITH_SESSION}, "group:claude-code",
     R"({"span":2,"lines":[],"compare":false,"yellow":50,"red":80})"},
    {"noSessionsWithoutActivity", nullptr, {CLAUDE_WORK}, "sessions:claude-code", nullptr},
    {"noEntryForFeedItems", nullptr, {CLAUDE_WORK}, "feed:work:week", nullptr},
    {"noEntryForComparison", nullptr, {BUILD_COMPARED, LOOSE_COMPARED}, "feed-compare", nullptr},
    {"noEntryForActions", [](DeckSettings &s) { s.setSpan(2, QStringLiteral("action:x")); }, {}, "action:x", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Settings, DeckVisibilityOptions, ::testing::ValuesIn(kOptionsCases),
                         [](const auto &info) { return nameOf(info.param.name); });

// System widgets come first, then each group followed by its sessions key. Two sources post to
// claude-code, yet the group gets one entry, and its sessions key appears although only one of
// them has activity.
TEST(DeckVisibility, WidgetOptionsFollowGroupOrder)
{
    World world;
    world.post(BUILD_COMPARED);
    world.post(CLAUDE_HOME_WITH_SESSION);
    world.post(CLAUDE_WORK);
    QStringList order;
    for (const auto &[key, options] : world.visibility->widgetOptions())
        order.append(key);
    EXPECT_EQ(order, keys({"cpu", "gpu", "memory", "disk", "network", "battery", "group:builds", "group:claude-code",
                           "sessions:claude-code"}));
}

// MARK: refresh()

struct RefreshStep {
    const char *what;
    // Applied to the World before the counters are read, so whatever it announces itself is not
    // counted. Null means that the step refreshes without changing anything.
    std::function<void(World &)> change;
    // True demands exactly one signal from the refresh, false demands none. actionsBump works the
    // same way for the revision of the action store.
    bool widgetsChange;
    bool actionsBump;
};

// The steps share one World and build on each other, so their order matters. The group can only
// come back in a later step because an earlier one let it go stale, for instance.
TEST(DeckVisibility, RefreshAnnouncesOnlyRealChanges)
{
    World world({app("notes", "org.example.Notes"), hook("hook")});
    world.post(CLAUDE_WORK);
    // The sixth step removes the app and refreshes inside its change, which puts notes back among
    // the hidden buttons. Setting it to never afterwards leaves the hidden list as it was and
    // alters only the off list, and that alone must still raise the revision.
    const RefreshStep steps[] = {
        {"first refresh only records, though lists are not empty", nullptr, false, false},
        {"nothing changed", nullptr, false, false},
        {"unplugged: battery shows", [](World &w) { w.machine.onBattery = true; }, true, false},
        {"app installed: button shows", [](World &w) { w.machine.apps.insert(QStringLiteral("org.example.Notes")); },
         false, true},
        {"group goes stale", [](World &w) { w.clock.advance(std::chrono::minutes(31)); }, true, false},
        {"hidden button set to never: only off list changes",
         [](World &w) { w.machine.apps.clear(); w.visibility->refresh(); w.settings.setShow(Show::never, QStringLiteral("action:notes")); },
         false, true},
        {"widget and button both change",
         [](World &w) {
             w.settings.setShow(Show::never, QStringLiteral("cpu"));
             w.settings.setShow(Show::never, QStringLiteral("action:hook"));
         },
         true, true},
        {"a fresh post brings the group back", [](World &w) { w.post(CLAUDE_WORK); }, true, false},
        {"a setting that changes no list", [](World &w) { w.settings.setSpan(3, QStringLiteral("cpu")); }, false, false},
    };
    for (const RefreshStep &step : steps) {
        if (step.change)
            step.change(world);
        // Read after the change and right before the refresh, so the differences below belong to
        // this one call.
        const int widgetsBefore = world.widgetsChanges;
        const int revisionBefore = world.actions.revision();
        const qsizetype bumpsBefore = world.revisions.size();
        world.visibility->refresh();
        EXPECT_EQ(world.widgetsChanges - widgetsBefore, step.widgetsChange ? 1 : 0) << step.what;
        EXPECT_EQ(world.actions.revision() - revisionBefore, step.actionsBump ? 1 : 0) << step.what;
        EXPECT_EQ(world.revisions.size() - bumpsBefore, step.actionsBump ? 1 : 0) << step.what;
        ASSERT_TRUE(world.visibility->last().has_value()) << step.what;
        // The recorded snapshot has to match a new computation even after steps that announced
        // nothing. Comparing is harmless, because compute() does not touch last().
        EXPECT_EQ(*world.visibility->last(), world.visibility->compute()) << step.what;
    }
}

// Without an earlier snapshot there is nothing to compare with, so the first refresh only records,
// even though cpu is off and three more entries are hidden.
TEST(DeckVisibility, FirstRefreshFiresNothingEvenWithHiddenItems)
{
    World world({app("notes", "org.example.Notes")});
    world.settings.setShow(Show::never, QStringLiteral("cpu"));
    world.visibility->refresh();
    EXPECT_EQ(world.widgetsChanges, 0);
    EXPECT_TRUE(world.revisions.isEmpty());
    ASSERT_TRUE(world.visibility->last().has_value());
    EXPECT_EQ(world.visibility->last()->hiddenWidgets, keys({"cpu", "battery", "gpu"}));
    EXPECT_EQ(world.visibility->last()->hiddenActions, keys({"notes"}));
}

TEST(DeckVisibility, ACallbackThatRefreshesAgainDoesNotRepeatTheAnnouncement)
{
    World world;
    // Sets the baseline. Without it the refresh below would be the first one and would announce
    // nothing.
    world.visibility->refresh();
    // Removes the counter that World connected; otherwise both handlers would count the same
    // signal.
    QObject::disconnect(world.visibility.get(), &DeckVisibility::widgetsChanged, nullptr, nullptr);
    QObject::connect(world.visibility.get(), &DeckVisibility::widgetsChanged, [&] {
        ++world.widgetsChanges;
        // This inner call finds no difference only if the new snapshot was recorded before the
        // signal went out. Recorded afterwards, it would announce again and call itself without
        // end.
        world.visibility->refresh();
    });
    world.machine.onBattery = true;
    world.visibility->refresh();
    EXPECT_EQ(world.widgetsChanges, 1);
}

// MARK: action kinds

TEST(DeckVisibility, ActionKindLookupUsesTheStoreWeakly)
{
    auto clock = std::make_unique<FakeClock>();
    DeckSettings settings(std::nullopt, *clock);
    FeedStore feeds(std::nullopt, *clock);
    const TranslationTables translations(resourcesDir());
    // Kept on the heap so that the store can be destroyed while the settings, the visibility and
    // the lookup still exist. Two actions share the id dup to show that the first one in the list
    // answers.
    auto actions = std::make_unique<ActionStore>(
        std::nullopt, *clock, QList<Action>{app("dup", "org.example.First"), hook("dup"), hook("hook")}, QStringLiteral("pt-BR"),
        storeResources(translations));
    DeckVisibility visibility(settings, *actions, feeds, DeckConditions{});
    const auto lookup = visibility.actionKindLookup();
    settings.setActionKind(lookup);

    ASSERT_TRUE(lookup(QStringLiteral("dup")).has_value());
    EXPECT_EQ(*lookup(QStringLiteral("dup")), Action::Kind::openApp(QStringLiteral("org.example.First")));
    EXPECT_EQ(visibility.actionKind(QStringLiteral("hook")), hook("hook").kind);
    EXPECT_FALSE(lookup(QStringLiteral("missing")).has_value());
    // The settings reach the kind through the lookup: dup resolves to an app button, so its
    // default is whenAvailable, while the webhook below defaults to always.
    EXPECT_EQ(settings.show(QStringLiteral("action:dup")), Show::whenAvailable);
    EXPECT_EQ(settings.show(QStringLiteral("action:hook")), Show::always);

    // From here on the lookup must answer with nothing instead of reaching into a destroyed store.
    // The settings then treat dup as a button of unknown kind, whose default is always.
    actions.reset();
    EXPECT_FALSE(lookup(QStringLiteral("dup")).has_value());
    EXPECT_EQ(settings.show(QStringLiteral("action:dup")), Show::always);
    EXPECT_TRUE(visibility.compute().hiddenActions.isEmpty());
    // The first call records a snapshot and the second compares with it, so both paths run without
    // an action store.
    visibility.refresh();
    visibility.refresh();
}
