#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "actions/action.h"
#include "base/jsoncoding.h"
#include "base/result.h"

namespace brimtile {

class Clock;
class StoredFile;

// What the deck shows and how: a Show setting for every widget and button
// key, widget sizes, the options of the system widgets and of each feed
// group. Read once from settings.json; every setter that changes something
// saves the whole file and emits changed().
//
// Widget keys: "cpu", "gpu", "memory", "disk", "network", "battery",
// "group:<groupId>", "sessions:<groupId>", "feed:<sourceId>:<itemId>",
// "feed-compare"; buttons are "action:<actionId>".
class DeckSettings final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeckSettings)
    Q_PROPERTY(bool memoryLegend READ memoryLegend WRITE setMemoryLegend NOTIFY valuesChanged FINAL)
    Q_PROPERTY(bool diskShowsUsed READ diskShowsUsed WRITE setDiskShowsUsed NOTIFY valuesChanged FINAL)
    Q_PROPERTY(bool networkInBits READ networkInBits WRITE setNetworkInBits NOTIFY valuesChanged FINAL)
    Q_PROPERTY(qint64 batteryWarning READ batteryWarning WRITE setBatteryWarning NOTIFY valuesChanged FINAL)
public:
    // Raw values equal the case names.
    enum class Show {
        always,
        whenAvailable,
        never,
    };
    Q_ENUM(Show)
    static constexpr std::array<Show, 3> allShows{Show::always, Show::whenAvailable, Show::never};
    static QString rawValue(Show show);
    static std::optional<Show> showFromRawValue(QStringView raw);

    // The options of one feed group's widget.
    struct GroupOptions final {
        // Ids of the items shown as lines; absent: the first four.
        std::optional<QStringList> lines;
        bool compare = false;
        // The source (account) whose numbers the widget shows.
        std::optional<QString> source;
        qint64 yellow = 50;
        qint64 red = 80;
        // Minutes without a post after which the group counts as unavailable.
        qint64 staleMinutes = 30;

        bool operator==(const GroupOptions &) const = default;

        Json toJson() const;
        static Result<GroupOptions> fromJson(const Json &json);
    };

    // The whole content of settings.json.
    struct Values final {
        std::map<QString, Show> show;
        std::map<QString, qint64> span;
        bool memoryLegend = true;
        bool diskShowsUsed = false;
        bool networkInBits = false;
        qint64 batteryWarning = 20;
        std::map<QString, GroupOptions> groups;

        bool operator==(const Values &) const = default;

        Json toJson() const;
        static Result<Values> fromJson(const Json &json);
    };

    using ActionKindLookup = std::function<std::optional<Action::Kind>(const QString &actionId)>;

    static inline const QString kActionPrefix = QStringLiteral("action:");
    static inline const QString kGroupPrefix = QStringLiteral("group:");
    static inline const QString kSessionsPrefix = QStringLiteral("sessions:");

    // Reads storePath when given; without one (storage off) nothing is read
    // or written. A file that is missing or does not decode gives the
    // defaults; an undecodable one is kept aside before it is overwritten.
    // clock times the retries of a failed save and must outlive the settings.
    DeckSettings(std::optional<QString> storePath, Clock &clock, QObject *parent = nullptr);
    ~DeckSettings() override;

    const std::optional<QString> &storePath() const;

    const Values &values() const { return m_values; }

    // Tells an action's kind; until set, no action is known.
    void setActionKind(ActionKindLookup lookup) { m_actionKind = std::move(lookup); }
    std::optional<Action::Kind> actionKind(const QString &actionId) const;

    // Reads.
    Show show(const QString &key) const;
    Show defaultShow(const QString &key) const;
    bool isShown(const QString &key) const { return show(key) != Show::never; }
    qint64 span(const QString &key) const;
    GroupOptions groupOptions(const QString &groupId) const;
    // The ids, among itemIds (the group's items in order), that the group's
    // widget shows as lines.
    QStringList lines(const QString &groupId, const QStringList &itemIds) const;
    bool memoryLegend() const { return m_values.memoryLegend; }
    bool diskShowsUsed() const { return m_values.diskShowsUsed; }
    bool networkInBits() const { return m_values.networkInBits; }
    qint64 batteryWarning() const { return m_values.batteryWarning; }

    // Setters: each changes one member, and saves and emits changed() only
    // when the values really changed. Integers are stored unchecked.
    void setShow(Show show, const QString &key);
    void setVisible(bool visible, const QString &key);
    void setSpan(qint64 span, const QString &key);
    void setMemoryLegend(bool on);
    void setDiskShowsUsed(bool on);
    void setNetworkInBits(bool on);
    void setBatteryWarning(qint64 percent);
    void setGroupOptions(const GroupOptions &options, const QString &groupId);
    // Drops the stored Show of "action:" + actionId (after the action was removed).
    void forgetAction(const QString &actionId);

    // Tries a save that failed earlier once more; false while it still fails.
    bool flush();

Q_SIGNALS:
    void valuesChanged();
    // After an edit was applied and saved (not on load).
    void changed();

private:
    // Applies change to a copy of the values and commits it.
    void edit(const std::function<void(Values &)> &change);
    void commit(Values next);

    Values m_values;
    ActionKindLookup m_actionKind;
    StoredFile *m_file;
};

} // namespace brimtile
