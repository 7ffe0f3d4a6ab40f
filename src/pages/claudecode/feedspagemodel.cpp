/*
 * Passes the feed store's state and operations on to QML, turning optional values into a flag and
 * a plain number. It holds the store through a QPointer, so once the store is destroyed the flags
 * read false, the port reads 0 and the operations do nothing.
 */
#include "feedspagemodel.h"

#include "feeds/feedstore.h"

namespace brimtile {

FeedsPageModel::FeedsPageModel(FeedStore &feeds, QObject *parent)
    : QObject(parent)
    , m_feeds(&feeds)
{
    connect(&feeds, &FeedStore::tokenHashChanged, this, &FeedsPageModel::tokenHashChanged);
    connect(&feeds, &FeedStore::pendingHashChanged, this, &FeedsPageModel::pendingHashChanged);
    connect(&feeds, &FeedStore::commandPortChanged, this, &FeedsPageModel::commandPortChanged);
}

bool FeedsPageModel::hasTokenHash() const
{
    return m_feeds && m_feeds->tokenHash().has_value();
}

bool FeedsPageModel::hasPendingHash() const
{
    return m_feeds && m_feeds->pendingHash().has_value();
}

bool FeedsPageModel::hasCommandPort() const
{
    return m_feeds && m_feeds->commandPort().has_value();
}

int FeedsPageModel::commandPort() const
{
    // hasCommandPort() also checks the store, so the dereference needs no test of its own.
    return hasCommandPort() ? int(*m_feeds->commandPort()) : 0;
}

void FeedsPageModel::save()
{
    if (m_feeds)
        m_feeds->save();
}

// This name hides QObject::disconnect in this class; dropping a signal connection through it needs
// the qualified name.
void FeedsPageModel::disconnect()
{
    if (m_feeds)
        m_feeds->disconnect();
}

void FeedsPageModel::rename(const QString &sourceId, const QString &name)
{
    if (m_feeds)
        m_feeds->rename(sourceId, name);
}

void FeedsPageModel::remove(const QString &sourceId)
{
    if (m_feeds)
        m_feeds->remove(sourceId);
}

} // namespace brimtile
