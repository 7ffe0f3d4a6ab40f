/*
 * Draws the widget options from the deck's settings and the feed group, and writes the user's
 * choices back. Data runs in a circle: a setter changes DeckSettings and leaves m_view alone, then
 * valuesChanged starts update(), which compares a fresh compute() with m_view and signals the
 * differences. A change in the feed's sources takes the same path. The choices, chips, notes and
 * example rows are therefore worked out in one place, compute().
 */
#include "claudeoptionsmodel.h"

#include <algorithm>

#include "claudeexamples.h"
#include "claudepagekeys.h"
#include "feeds/feedstore.h"
#include "notifying.h"
#include "textarguments.h"

namespace brimtile {

// compute() reads m_feeds and m_settings, so both must be initialised before m_view.
ClaudeOptionsModel::ClaudeOptionsModel(FeedStore &feeds, DeckSettings &settings, QObject *parent)
    : QObject(parent)
    , m_feeds(feeds)
    , m_settings(settings)
    , m_view(compute())
{
    connect(&feeds, &FeedStore::sourcesChanged, this, &ClaudeOptionsModel::update);
    connect(&settings, &DeckSettings::valuesChanged, this, &ClaudeOptionsModel::update);
}

// Just these two values read as hours; any other stays in minutes, so 30 reads "30 minutos". The
// subtitle built in compute() uses the same wording.
QString ClaudeOptionsModel::staleTitle(qint64 minutes)
{
    if (minutes == 300)
        return tr("5 horas");
    if (minutes == 60)
        return tr("1 hora");
    return withCount(tr("%lld minutos"), minutes);
}

ClaudeOptionsModel::View ClaudeOptionsModel::compute() const
{
    const QList<FeedSource> group = m_feeds.sources(claudepage::kGroup);
    const QList<FeedItem> items = m_feeds.items(claudepage::kGroup);
    QStringList itemIds;
    for (const FeedItem &item : items)
        itemIds.append(item.id);
    const DeckSettings::GroupOptions options = m_settings.groupOptions(claudepage::kGroup);

    View v;
    v.show = DeckSettings::rawValue(m_settings.show(claudepage::kGroupKey));
    v.staleMinutes = int(options.staleMinutes);
    v.staleSubtitle = withArguments(tr("Some sem envio há %@, e volta sozinho."), {staleTitle(options.staleMinutes)});
    v.groupSpan = int(m_settings.span(claudepage::kGroupKey));
    v.sessionsSpan = int(m_settings.span(claudepage::kSessionsKey));
    v.yellow = int(options.yellow);
    v.red = int(options.red);

    v.accountChoices.append(QVariantMap{{QStringLiteral("title"), tr("Última usada")}, {QStringLiteral("value"), QString()}});
    // Index 0 is "Última usada", the choice when no source is set. A set source starts at -1 and
    // stays there if the group no longer has it, so that no wrong account looks selected.
    v.accountIndex = options.source ? -1 : 0;
    for (const FeedSource &source : group) {
        // The size before the append is the index this source is about to get: for the second
        // source the list already holds two entries, so its index is 2.
        if (options.source == source.id)
            v.accountIndex = int(v.accountChoices.size());
        v.accountChoices.append(
            QVariantMap{{QStringLiteral("title"), source.displayName()}, {QStringLiteral("value"), source.id}});
    }

    v.chosenLines = m_settings.lines(claudepage::kGroup, itemIds);
    for (const FeedItem &item : items) {
        // A line that is on can always be turned off; one that is off can be turned on just while
        // fewer than kMaxLines are chosen.
        const bool on = v.chosenLines.contains(item.id);
        v.lineChips.append(QVariantMap{{QStringLiteral("id"), item.id},
                                       {QStringLiteral("title"), item.short_.value_or(item.label)},
                                       {QStringLiteral("name"), item.label},
                                       {QStringLiteral("on"), on},
                                       {QStringLiteral("enabled"), on || v.chosenLines.size() < kMaxLines}});
        // Fixed sample figures for the preview, not the feed's readings: 23 for "5h", 51 for "7d"
        // and 41 for any other item.
        const int value = item.id == QLatin1String("5h") ? 23 : item.id == QLatin1String("7d") ? 51 : 41;
        v.exampleRows.append(claudeexamples::exampleRow(item.id, item.short_.value_or(item.label),
                                                        item.icon.value_or(QStringLiteral("speed")), item.kind, value));
    }
    // The note about the maximum appears when the limit really holds something back, that is, when
    // it is reached and the group has more items than it allows. With exactly kMaxLines items, all
    // on, the first note stays.
    if (v.chosenLines.size() < kMaxLines || items.size() <= kMaxLines)
        v.linesNote = tr("Em 1 casa, só a primeira.");
    else
        v.linesNote = withCount(tr("Já são %lld, o máximo. Desligue uma para ligar outra."), kMaxLines);

    // An unset source matches none, and neither does one that has left the group; both end in the
    // newest-first branch below.
    const auto chosen = std::find_if(group.cbegin(), group.cend(),
                                     [&](const FeedSource &source) { return options.source == source.id; });
    if (chosen != group.cend()) {
        v.exampleAccounts = {chosen->displayName()};
    } else {
        // Sorted on a copy, as the account choices above follow the group's own order.
        // claudeexamples::accountText() takes the first name, so the newest source has to lead.
        // The stable sort keeps sources with equal times in their order, and an unchanged group
        // gives an unchanged list.
        QList<FeedSource> newestFirst = group;
        std::stable_sort(newestFirst.begin(), newestFirst.end(),
                         [](const FeedSource &a, const FeedSource &b) { return a.lastUpdate() > b.lastUpdate(); });
        for (const FeedSource &source : newestFirst)
            v.exampleAccounts.append(source.displayName());
    }
    return v;
}

void ClaudeOptionsModel::update()
{
    // Every field of View needs its own line below: one left out would keep its first value in
    // m_view, and QML would never hear of the change.
    View next = compute();
    using M = ClaudeOptionsModel;
    assignNotifying(this, m_view.show, std::move(next.show), &M::showChanged);
    assignNotifying(this, m_view.staleMinutes, next.staleMinutes, &M::staleMinutesChanged);
    assignNotifying(this, m_view.staleSubtitle, std::move(next.staleSubtitle), &M::staleSubtitleChanged);
    assignNotifying(this, m_view.groupSpan, next.groupSpan, &M::groupSpanChanged);
    assignNotifying(this, m_view.sessionsSpan, next.sessionsSpan, &M::sessionsSpanChanged);
    assignNotifying(this, m_view.yellow, next.yellow, &M::yellowChanged);
    assignNotifying(this, m_view.red, next.red, &M::redChanged);
    assignNotifying(this, m_view.accountChoices, std::move(next.accountChoices), &M::accountChoicesChanged);
    assignNotifying(this, m_view.accountIndex, next.accountIndex, &M::accountIndexChanged);
    assignNotifying(this, m_view.lineChips, std::move(next.lineChips), &M::lineChipsChanged);
    assignNotifying(this, m_view.linesNote, std::move(next.linesNote), &M::linesNoteChanged);
    assignNotifying(this, m_view.chosenLines, std::move(next.chosenLines), &M::chosenLinesChanged);
    assignNotifying(this, m_view.exampleRows, std::move(next.exampleRows), &M::exampleRowsChanged);
    assignNotifying(this, m_view.exampleAccounts, std::move(next.exampleAccounts), &M::exampleAccountsChanged);
}

void ClaudeOptionsModel::setShow(const QString &raw)
{
    // A word that names no known value is dropped and the setting stays as it was.
    if (const auto show = DeckSettings::showFromRawValue(raw))
        m_settings.setShow(*show, claudepage::kGroupKey);
}

void ClaudeOptionsModel::setGroupSpan(int span)
{
    m_settings.setSpan(span, claudepage::kGroupKey);
}

void ClaudeOptionsModel::setSessionsSpan(int span)
{
    m_settings.setSpan(span, claudepage::kSessionsKey);
}

// Reads the current options, lets edit change its part and writes the whole set back, so the
// fields a setter does not name keep their values. The edit runs before this returns, which is why
// the setters' lambdas may capture their arguments by reference.
void ClaudeOptionsModel::editGroupOptions(const std::function<void(DeckSettings::GroupOptions &)> &edit)
{
    DeckSettings::GroupOptions options = m_settings.groupOptions(claudepage::kGroup);
    edit(options);
    m_settings.setGroupOptions(options, claudepage::kGroup);
}

void ClaudeOptionsModel::setStaleMinutes(int minutes)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.staleMinutes = minutes; });
}

void ClaudeOptionsModel::setAccount(const QString &sourceId)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) {
        // The empty string is the value of the "Última usada" choice in compute() and is stored as
        // no source, which compute() maps back to index 0.
        options.source = sourceId.isEmpty() ? std::nullopt : std::optional<QString>(sourceId);
    });
}

// Yellow is stored without a look at red, so the two may cross; claudeexamples::levelColor() tests
// red first and so settles that case.
void ClaudeOptionsModel::setYellow(int percent)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.yellow = percent; });
}

void ClaudeOptionsModel::setRed(int percent)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.red = percent; });
}

void ClaudeOptionsModel::toggleLine(const QString &itemId)
{
    QStringList itemIds;
    for (const FeedItem &item : m_feeds.items(claudepage::kGroup))
        itemIds.append(item.id);
    // Starts from the same call that compute() uses for chosenLines, so the toggle acts on the
    // choice the chips show, and not on a stored list that may differ from it.
    QStringList chosen = m_settings.lines(claudepage::kGroup, itemIds);
    if (chosen.contains(itemId))
        chosen.removeAll(itemId);
    else
        chosen.append(itemId);
    // Rebuilt in the order of the feed's items, since the new line was added at the end: with
    // items a, b, c and c chosen, turning on a stores a, c. The order matters because in one cell
    // just the first line is drawn. An id the feed does not have is dropped here.
    QStringList ordered;
    for (const QString &id : itemIds) {
        if (chosen.contains(id))
            ordered.append(id);
    }
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.lines = ordered; });
}

} // namespace brimtile
