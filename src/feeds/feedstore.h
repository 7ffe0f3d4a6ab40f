#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/iconcatalog.h"
#include "feeds/feedinfo.h"
#include "feeds/feedsource.h"

namespace brimtile {

class Clock;
class StoredFile;

// Everything local tools post to the feed route: the posting sources (at most
// eight through posts), the feed token as hashes, and the port last written
// into the Claude Code scripts. Kept in feeds.json; changes from posts are
// saved saveDelay after the first unsaved change, changes made on the
// computer at once.
class FeedStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedStore)
    Q_PROPERTY(QList<brimtile::FeedSource> sources READ sources NOTIFY sourcesChanged FINAL)
    Q_PROPERTY(bool savePending READ savePending NOTIFY savePendingChanged FINAL)
public:
    // The decoded body of a feed post.
    struct Post {
        using Item = FeedItemFields;
        struct Activity {
            QString id;
            QString state;
            std::optional<QString> label;
            std::optional<double> ttl;
            std::optional<double> at;
        };

        QString source;
        std::optional<QString> title;
        std::optional<FeedGroup> group;
        std::optional<Activity> activity;
        QList<Item> items;

        // Strict decoding: wrong types or missing required members give
        // nothing; unknown members are ignored; null members are absent.
        static std::optional<Post> decode(const QByteArray &body);
    };

    enum class PostResult {
        Accepted,
        Rejected,
        TooManySources,
    };
    Q_ENUM(PostResult)

    // A session state correction made by the Claude Code poller.
    struct Correction {
        QString id;
        QString state;
        std::optional<QString> label;
        double ttl = 0;

        bool operator==(const Correction &) const = default;
    };

    static constexpr std::chrono::milliseconds kDefaultSaveDelay{5000};

    // storePath: feeds.json, or nothing to keep everything in memory only.
    // icons: the catalogue that posted icon names are checked against; the
    // first form lists the app's own.
    explicit FeedStore(std::optional<QString> storePath, Clock &clock,
                       std::chrono::milliseconds saveDelay = kDefaultSaveDelay, QObject *parent = nullptr);
    FeedStore(std::optional<QString> storePath, Clock &clock, IconCatalog icons,
              std::chrono::milliseconds saveDelay = kDefaultSaveDelay, QObject *parent = nullptr);
    ~FeedStore() override;

    // Observed state.
    const QList<FeedSource> &sources() const { return m_sources; }
    const std::optional<QString> &tokenHash() const { return m_tokenHash; }
    const std::optional<QString> &pendingHash() const { return m_pendingHash; }
    const std::optional<quint16> &commandPort() const { return m_commandPort; }
    bool hasTokenHash() const { return m_tokenHash.has_value(); }
    bool hasPendingHash() const { return m_pendingHash.has_value(); }
    bool savePending() const { return m_savePending; }

    // Set by the connect sheet and the token change; the caller then saves.
    void setPendingHash(std::optional<QString> hash);
    void setCommandPort(std::optional<quint16> port);


    // Writes feeds.json now and cancels a waiting delayed save.
    void save();
    // Asks for a save saveDelay from now unless one already waits.
    void scheduleSave();
    // Orderly quit: writes a waiting delayed save now and retries a failed
    // write once more. Returns whether everything reached the disk.
    bool flush();

    // The bearer token of a post: true when the post may proceed. The first
    // use of a pending token promotes it and saves at once.
    bool authorize(const QString &token);

    // Forgets the token hashes, the command port and every source; saves at
    // once and reports a widget change.
    void disconnect();

    // Checks a post body and merges it into its source.
    PostResult apply(const QByteArray &body);

    // Merges the poller's corrections into one source.
    void apply(const QList<Correction> &corrections, const QString &sourceId);

    // Groups, widget keys and deck infos.
    QList<FeedGroup> groups() const;
    QList<FeedSource> sources(const QString &groupId) const;
    QList<FeedItem> items(const QString &groupId) const;
    bool hasItems(const QString &groupId) const;
    bool hasSessions(const QString &groupId) const;
    QDateTime lastUpdate(const QString &groupId) const;
    QStringList widgetIDs() const;
    QStringList widgetIDs(const QString &groupId) const;
    QList<FeedInfo> infos() const;
    // The deck form of the first source with the id, now; nothing when none.
    std::optional<FeedInfo> info(const QString &sourceId) const;

    // Changes made on the computer.
    void rename(const QString &sourceId, const QString &name);
    void remove(const QString &sourceId);

    // The stored form of the whole store, as written to feeds.json.
    Json toStoredJson() const;

    Clock &clock() const { return m_clock; }

Q_SIGNALS:
    void sourcesChanged();
    void tokenHashChanged();
    void pendingHashChanged();
    void commandPortChanged();
    void savePendingChanged();
    // The set of widgets that the sources give changed.
    void widgetsChanged();
    // A source's feed changed (after widgetsChanged when both did).
    void feedChanged(const brimtile::FeedSource &source);

private:
    void load();
    void setSources(QList<FeedSource> sources);
    void setTokenHash(std::optional<QString> hash);
    void setSavePending(bool pending);
    void cancelDelayedSave();
    PostResult check(const Post &post, qsizetype *index) const;
    // The index of the first source with this id, -1 when none has it.
    qsizetype indexOfSource(const QString &sourceId) const;
    void notifyWidgetsChange();
    void notifyFeed(const FeedSource &source);

    Clock &m_clock;
    IconCatalog m_icons;
    std::chrono::milliseconds m_saveDelay;
    StoredFile *m_file;
    QList<FeedSource> m_sources;
    std::optional<QString> m_tokenHash;
    std::optional<QString> m_pendingHash;
    std::optional<quint16> m_commandPort;
    bool m_savePending = false;
    quint64 m_saveGeneration = 0;
};

// Builds a stored item from a posted one; nothing drops the item.
std::optional<FeedItem> feedItemFromPost(const FeedStore::Post::Item &posted, const QDateTime &now,
                                         const IconCatalog &icons);
// A posted group with a blank title counts as no group.
std::optional<FeedGroup> feedGroupFromPost(const FeedGroup &posted, const IconCatalog &icons);
// Merges one activity report into a source's activity list.
void applyActivity(FeedSource &source, const FeedStore::Post::Activity &posted, const QDateTime &now);
// Puts the items a post names into the post's order; true when the order changed.
bool reorderItems(FeedSource &source, const FeedStore::Post &post);

} // namespace brimtile
