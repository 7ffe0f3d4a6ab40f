#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "actions/action.h"
#include "deck/deckconditions.h"
#include "deck/decksettings.h"
#include "deck/widgetoptions.h"

namespace brimtile {

class ActionStore;
class FeedStore;

// Turns the Show settings and the live conditions into the lists of widgets
// and buttons that decks hide or drop, assembles the widget options decks
// receive, and tells the rest of the app when the lists change.
class DeckVisibility final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeckVisibility)
public:
    // A hidden item is not drawn but keeps its place; an off item (set to
    // never) is also left out of the deck's gallery. Every off item is
    // hidden too. Widgets are named by key, actions by bare id.
    struct Snapshot final {
        QStringList hiddenWidgets;
        QStringList offWidgets;
        QStringList hiddenActions;
        QStringList offActions;

        bool operator==(const Snapshot &) const = default;
    };

    DeckVisibility(DeckSettings &settings, ActionStore &actions, FeedStore &feeds, DeckConditions conditions,
                   QObject *parent = nullptr);

    // The lists as they are now; runs every needed test again and changes
    // nothing.
    Snapshot compute() const;

    // The options of the six system widgets and of every feed group's widget
    // (and its sessions widget), in that order.
    WidgetOptionsMap widgetOptions() const;

    // The group has posted within its stale time.
    bool isFresh(const QString &groupId) const;

    // Recomputes and announces what changed since the last refresh: a widget
    // list change emits widgetsChanged, an action list change bumps the
    // action store's revision. The first call only records.
    void refresh();

    // The lists last announced; nothing before the first refresh.
    const std::optional<Snapshot> &last() const { return m_last; }

    const DeckConditions &conditions() const { return m_conditions; }

    // The kind of the first action with that id, or nothing.
    std::optional<Action::Kind> actionKind(const QString &actionId) const;
    // The same as a function for DeckSettings::setActionKind; it holds the
    // action store weakly.
    DeckSettings::ActionKindLookup actionKindLookup() const;

Q_SIGNALS:
    void widgetsChanged();

private:
    bool actionPasses(const Action &action) const;
    QDateTime now() const;

    QPointer<DeckSettings> m_settings;
    QPointer<ActionStore> m_actions;
    QPointer<FeedStore> m_feeds;
    DeckConditions m_conditions;
    std::optional<Snapshot> m_last;
};

} // namespace brimtile
