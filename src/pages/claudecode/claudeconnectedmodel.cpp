/*
 * Keeps the header text and the pane flags as one snapshot worked out from the feed store.
 * compute() builds a fresh View, and update() moves it into m_view field by field, each with its
 * own signal. Two things start an update: the store's sourcesChanged, and a clock task that tick()
 * books again each time, because the relative time in the header ages even when no source changes.
 */
#include "claudeconnectedmodel.h"

#include <algorithm>
#include <chrono>

#include "base/clock.h"
#include "claudepagekeys.h"
#include "feeds/feedstore.h"
#include "notifying.h"
#include "relativetime.h"
#include "textarguments.h"

namespace brimtile {

namespace {

bool hasLabelledActivity(const FeedSource &source)
{
    // A source with no activity list has no label to find; an empty list gives the same answer,
    // since any_of is false on an empty range.
    if (!source.activity)
        return false;
    return std::any_of(source.activity->cbegin(), source.activity->cend(),
                       [](const FeedActivity &activity) { return activity.label.has_value(); });
}

} // namespace

// compute() runs inside the initialiser list and reads m_feeds, m_clock and m_language, so the
// header must keep these declared before m_view. The accounts model gets m_language, as the
// parameter has been moved from by then.
ClaudeConnectedModel::ClaudeConnectedModel(FeedStore &feeds, Clock &clock, QString language, QObject *parent)
    : QObject(parent)
    , m_feeds(feeds)
    , m_clock(clock)
    , m_language(std::move(language))
    , m_view(compute())
    , m_accounts(std::make_unique<FeedAccountsModel>(feeds, clock, m_language))
{
    connect(&feeds, &FeedStore::sourcesChanged, this, &ClaudeConnectedModel::update);
    m_clock.schedule(std::chrono::milliseconds(kRedrawMs), this, [this] { tick(); });
}

ClaudeConnectedModel::~ClaudeConnectedModel() = default;

ClaudeConnectedModel::View ClaudeConnectedModel::compute() const
{
    // The flags below look at this group alone, while the count takes in the whole store.
    const QList<FeedSource> group = m_feeds.sources(claudepage::kGroup);
    // The count is of every source of the store, as the accounts pane lists.
    const qsizetype sourceCount = m_feeds.sources().size();
    const QString count = sourceCount == 1 ? tr("1 conta") : withCount(tr("%lld contas"), sourceCount);
    View v;
    v.headerText = withArguments(tr("Conectado · %@ · último envio %@"),
                                 {count, relativeTime(m_feeds.lastUpdate(claudepage::kGroup), m_clock.now(), m_language)});
    v.limitsOn = m_feeds.hasItems(claudepage::kGroup);
    v.sessionsConnected = std::any_of(group.cbegin(), group.cend(), hasLabelledActivity);
    return v;
}

void ClaudeConnectedModel::update()
{
    View next = compute();
    assignNotifying(this, m_view.headerText, std::move(next.headerText), &ClaudeConnectedModel::headerTextChanged);
    assignNotifying(this, m_view.limitsOn, next.limitsOn, &ClaudeConnectedModel::limitsOnChanged);
    assignNotifying(this, m_view.sessionsConnected, next.sessionsConnected,
                    &ClaudeConnectedModel::sessionsConnectedChanged);
}

void ClaudeConnectedModel::tick()
{
    // The accounts' times are refreshed apart, as update() covers just this model's own view.
    // Without the new booking at the end the redraws would stop.
    update();
    m_accounts->refreshTimes();
    m_clock.schedule(std::chrono::milliseconds(kRedrawMs), this, [this] { tick(); });
}

} // namespace brimtile
