/*
 * Keeps a flat list of feed sources in step with the store. rows() builds a fresh snapshot with
 * names and relative times, and reload() turns the held rows into that snapshot through removals,
 * insertions, moves and single-row updates instead of a model reset. Both a change of sources and
 * refreshTimes() go through reload(), the one place that alters m_rows after construction.
 */
#include "feedaccountsmodel.h"

#include <algorithm>

#include "base/clock.h"
#include "feeds/feedstore.h"
#include "relativetime.h"
#include "textarguments.h"

namespace brimtile {

FeedAccountsModel::FeedAccountsModel(FeedStore &feeds, Clock &clock, QString language, QObject *parent)
    : QAbstractListModel(parent)
    , m_feeds(feeds)
    , m_clock(clock)
    , m_language(std::move(language))
    , m_rows(rows())
{
    connect(&m_feeds, &FeedStore::sourcesChanged, this, &FeedAccountsModel::reload);
}

QList<FeedAccountsModel::Row> FeedAccountsModel::rows() const
{
    QList<Row> rows;
    const QDateTime now = m_clock.now();
    for (const FeedSource &source : m_feeds.sources()) {
        // A source whose posts carried nothing dated has no time to tell.
        const QDateTime last = source.lastUpdate();
        // The text is fixed at the moment of the snapshot, so it ages until the next reload().
        rows.append({source.id, source.displayName(),
                     last > distantPast() ? withArguments(tr("Último envio %@"), {relativeTime(last, now, m_language)})
                                          : QString()});
    }
    return rows;
}

// Rows are matched by source id, so a row that stays keeps its delegate
// (and the text being typed in its name field).
void FeedAccountsModel::reload()
{
    const QList<Row> next = rows();
    // Runs from the end so that a removal does not shift the rows still to be checked.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        const bool kept = std::any_of(next.cbegin(), next.cend(), [&](const Row &r) { return r.id == m_rows[i].id; });
        if (!kept) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Before step i, the first i rows already match next. From A, B, C to C, A, D: B was removed
    // above, leaving A, C; step 0 moves C from 1 to 0, step 1 finds A in place, and step 2 reaches
    // the end and inserts D.
    for (qsizetype i = 0; i < next.size(); ++i) {
        qsizetype at = i;
        while (at < m_rows.size() && m_rows[at].id != next[i].id)
            ++at;
        if (at == m_rows.size()) {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(i, next[i]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The search starts at i, so a row only ever moves up, and i is the destination Qt
            // expects without the extra one that a downward move needs.
            beginMoveRows({}, int(at), int(at), {}, int(i));
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows[i] != next[i]) {
            m_rows[i] = next[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
}

void FeedAccountsModel::refreshTimes()
{
    reload();
}

int FeedAccountsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this list, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FeedAccountsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case SourceIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case LastPostRole:
        return row.lastPost;
    default:
        return {};
    }
}

QHash<int, QByteArray> FeedAccountsModel::roleNames() const
{
    return {{SourceIdRole, "sourceId"}, {NameRole, "name"}, {LastPostRole, "lastPost"}};
}

void FeedAccountsModel::rename(const QString &sourceId, const QString &name)
{
    m_feeds.rename(sourceId, name);
}

void FeedAccountsModel::remove(const QString &sourceId)
{
    m_feeds.remove(sourceId);
}

} // namespace brimtile
