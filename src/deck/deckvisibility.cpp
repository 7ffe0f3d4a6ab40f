/*
 * Evaluates widgets, feed groups and buttons against their Show settings, running a live test only
 * for whenAvailable entries that have one. compute() builds a fresh Snapshot without touching
 * state; refresh() compares it with m_last, replaces that, and then notifies. widgetOptions() is a
 * separate path that reads settings and feeds and ignores visibility, so hidden widgets get
 * options too. The settings and both stores are held through QPointer and are checked before use,
 * so a destroyed one leads to an empty or partial result.
 */
#include "deck/deckvisibility.h"

#include "actions/actionstore.h"
#include "feeds/feedstore.h"

namespace brimtile {

namespace {

using Show = DeckSettings::Show;

// An unset test counts as failed, so a condition without a function hides a whenAvailable widget;
// calling the empty std::function would throw.
bool ask(const std::function<bool()> &test)
{
    return test && test();
}

} // namespace

DeckVisibility::DeckVisibility(DeckSettings &settings, ActionStore &actions, FeedStore &feeds, DeckConditions conditions,
                               QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_actions(&actions)
    , m_feeds(&feeds)
    , m_conditions(std::move(conditions))
{
}

QDateTime DeckVisibility::now() const
{
    // A supplied clock takes precedence, so freshness can be evaluated against a chosen time.
    return m_conditions.now ? m_conditions.now() : QDateTime::currentDateTimeUtc();
}

bool DeckVisibility::isFresh(const QString &groupId) const
{
    if (!m_settings || !m_feeds)
        return false;
    // In floating point, so that no stored number of minutes can overflow.
    const double staleSeconds = static_cast<double>(m_settings->groupOptions(groupId).staleMinutes) * 60.0;
    const double age = secondsBetween(m_feeds->lastUpdate(groupId), now());
    // Strict comparison: with staleMinutes 10 the limit is 600 s, so an age of 599.9 s is fresh
    // and exactly 600 s is not. With 0 minutes only an update time later than now passes.
    return staleSeconds > age;
}

// Settles whenAvailable buttons only. compute() decides always and never without calling it, so no
// installation or file check runs for those.
bool DeckVisibility::actionPasses(const Action &action) const
{
    const Action::Kind &kind = action.kind;
    // The app and file tests take an argument, so ask() does not fit them; its rule that an unset
    // test fails is spelled out here instead.
    if (const auto *app = kind.get<Action::Kind::OpenApp>())
        return m_conditions.isInstalled && m_conditions.isInstalled(app->bundleID);
    if (const auto *file = kind.get<Action::Kind::OpenFile>())
        return m_conditions.fileExists && m_conditions.fileExists(file->bookmark);
    if (kind.is(Action::Kind::Case::monitorInput))
        return ask(m_conditions.hasSwitchableMonitor);
    // Other kinds have no test that could fail, so for them whenAvailable has the same effect as
    // always.
    return true;
}

DeckVisibility::Snapshot DeckVisibility::compute() const
{
    Snapshot snapshot;
    if (!m_settings)
        return snapshot;
    const DeckSettings &settings = *m_settings;
    // Widget keys enter the snapshot only through this helper, which is what keeps offWidgets a
    // subset of hiddenWidgets.
    const auto hideWidgets = [&](const QStringList &keys, bool off) {
        snapshot.hiddenWidgets += keys;
        if (off)
            snapshot.offWidgets += keys;
    };

    // Widgets without a condition: only never counts.
    for (const char *key : {"cpu", "memory", "disk"}) {
        const QString k = QString::fromLatin1(key);
        if (settings.show(k) == Show::never)
            hideWidgets({k}, true);
    }

    // Widgets with a condition, asked only when it matters.
    const std::pair<const char *, const std::function<bool()> *> conditional[] = {
        {"network", &m_conditions.hasNetwork},
        {"battery", &m_conditions.isOnBattery},
        {"gpu", &m_conditions.canReadGPU},
    };
    for (const auto &[key, test] : conditional) {
        const QString k = QString::fromLatin1(key);
        switch (settings.show(k)) {
        case Show::always:
            break;
        case Show::never:
            hideWidgets({k}, true);
            break;
        case Show::whenAvailable:
            // Hidden but not off: the widget returns with the next compute() in which the test
            // passes.
            if (!ask(*test))
                hideWidgets({k}, false);
            break;
        }
    }

    // Feed groups: the group's own setting covers its item and sessions widgets.
    if (m_feeds) {
        for (const FeedGroup &group : m_feeds->groups()) {
            // Settings are looked up under the prefixed key, while the feed store and isFresh()
            // take the bare group id.
            const QString groupKey = DeckSettings::kGroupPrefix + group.id;
            const Show show = settings.show(groupKey);
            if (show == Show::always)
                continue;
            QStringList keys{groupKey};
            keys += m_feeds->widgetIDs(group.id);
            if (show == Show::never)
                hideWidgets(keys, true);
            else if (!isFresh(group.id))
                hideWidgets(keys, false);
        }
    }

    // Buttons, in store order.
    if (m_actions) {
        for (const Action &action : m_actions->actions()) {
            switch (settings.show(DeckSettings::kActionPrefix + action.id)) {
            case Show::always:
                break;
            case Show::never:
                snapshot.hiddenActions.append(action.id);
                snapshot.offActions.append(action.id);
                break;
            case Show::whenAvailable:
                if (!actionPasses(action))
                    snapshot.hiddenActions.append(action.id);
                break;
            }
        }
    }
    return snapshot;
}

WidgetOptionsMap DeckVisibility::widgetOptions() const
{
    WidgetOptionsMap map;
    if (!m_settings)
        return map;
    const DeckSettings &settings = *m_settings;
    for (const char *key : {"cpu", "gpu", "memory", "disk", "network", "battery"}) {
        const QString k = QString::fromLatin1(key);
        // Starts empty for each key, so only the member belonging to that widget gets set; cpu and
        // gpu end up with a span alone.
        WidgetOptions options;
        options.span = settings.span(k);
        if (k == QLatin1String("memory"))
            options.legend = settings.memoryLegend();
        else if (k == QLatin1String("disk"))
            options.number = settings.diskShowsUsed() ? QStringLiteral("used") : QStringLiteral("free");
        else if (k == QLatin1String("network"))
            options.unit = settings.networkInBits() ? QStringLiteral("bits") : QStringLiteral("bytes");
        else if (k == QLatin1String("battery"))
            options.warnBelow = settings.batteryWarning();
        map.emplace_back(k, std::move(options));
    }
    // The six system entries need only the settings, so they are still returned when the feed
    // store is gone.
    if (!m_feeds)
        return map;
    for (const FeedGroup &group : m_feeds->groups()) {
        const DeckSettings::GroupOptions groupOptions = settings.groupOptions(group.id);
        const QString groupKey = DeckSettings::kGroupPrefix + group.id;
        QStringList itemIds;
        for (const FeedItem &item : m_feeds->items(group.id))
            itemIds.append(item.id);
        WidgetOptions options;
        options.span = settings.span(groupKey);
        options.lines = settings.lines(group.id, itemIds);
        options.compare = groupOptions.compare;
        options.source = groupOptions.source;
        options.yellow = groupOptions.yellow;
        options.red = groupOptions.red;
        map.emplace_back(groupKey, std::move(options));
        // Visibility is shared with the group, but the span is not: the sessions widget has its
        // own settings key. Its entry directly follows that of its group.
        if (m_feeds->hasSessions(group.id)) {
            const QString sessionsKey = DeckSettings::kSessionsPrefix + group.id;
            WidgetOptions sessions;
            sessions.span = settings.span(sessionsKey);
            map.emplace_back(sessionsKey, std::move(sessions));
        }
    }
    return map;
}

void DeckVisibility::refresh()
{
    Snapshot next = compute();
    if (!m_last) {
        m_last = std::move(next);
        return;
    }
    // List comparison depends on order, so {a, b} becoming {b, a} counts as a change. Both lists
    // are compared because a stale group switched to never stays in hiddenWidgets and alters only
    // offWidgets.
    const bool widgetsChanged = next.hiddenWidgets != m_last->hiddenWidgets || next.offWidgets != m_last->offWidgets;
    // Both flags have to be computed before m_last is replaced, as the old lists are gone
    // afterwards.
    const bool actionsChanged = next.hiddenActions != m_last->hiddenActions || next.offActions != m_last->offActions;
    // Remember before telling anyone, so that a callback that refreshes
    // again does not announce the same change twice.
    m_last = std::move(next);
    if (widgetsChanged)
        Q_EMIT this->widgetsChanged();
    // Once the action store is destroyed, compute() returns empty action lists, which can itself
    // register as a change; hence the check before the bump.
    if (actionsChanged && m_actions)
        m_actions->bump();
}

std::optional<Action::Kind> DeckVisibility::actionKind(const QString &actionId) const
{
    return actionKindLookup()(actionId);
}

DeckSettings::ActionKindLookup DeckVisibility::actionKindLookup() const
{
    // Captures a copy of the QPointer and not this, so the function remains usable after this
    // object is destroyed.
    return [store = m_actions](const QString &actionId) -> std::optional<Action::Kind> {
        if (!store)
            return std::nullopt;
        for (const Action &action : store->actions()) {
            if (action.id == actionId)
                return action.kind;
        }
        return std::nullopt;
    };
}

} // namespace brimtile
