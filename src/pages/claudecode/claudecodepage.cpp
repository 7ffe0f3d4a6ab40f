#include "claudecodepage.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>

#include "base/clock.h"
#include "claude/claudeconnectsheet.h"
#include "deck/decksettings.h"
#include "http/server.h"
#include "feeds/feedstore.h"
#include "claudeconnectpagemodel.h"
#include "claudenoticespagemodel.h"
#include "relativetime.h"
#include "textarguments.h"

namespace brimtile {

namespace {

QString withCount(const QString &text, qint64 count)
{
    return QString(text).replace(QLatin1String("%lld"), QString::number(count));
}

QVariantMap exampleRow(const QString &id, const QString &shortTitle, const QString &icon, const QString &kind,
                       int value)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("short"), shortTitle},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("value"), value}};
}

bool hasLabelledActivity(const FeedSource &source)
{
    if (!source.activity)
        return false;
    return std::any_of(source.activity->cbegin(), source.activity->cend(),
                       [](const FeedActivity &activity) { return activity.label.has_value(); });
}

} // namespace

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
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        const bool kept = std::any_of(next.cbegin(), next.cend(), [&](const Row &r) { return r.id == m_rows[i].id; });
        if (!kept) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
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

ClaudeCodePage::ClaudeCodePage(Deck deck, ClaudeCodeWatch &watch, Clock &clock, Clipboard &clipboard,
                               QString language, QObject *parent)
    : QObject(parent)
    , m_deck(deck)
    , m_watch(watch)
    , m_clock(clock)
    , m_clipboard(clipboard)
    , m_language(std::move(language))
    , m_accounts(std::make_unique<FeedAccountsModel>(deck.feeds, clock, m_language))
    , m_notices(std::make_unique<ClaudeCodeNotices>(watch, watch.makeSetup()))
    , m_noticesModel(std::make_unique<ClaudeNoticesPageModel>(*m_notices))
    , m_sheet({deck.server, deck.feeds}, watch, clipboard)
{
    connect(&m_sheet, &ClaudeSheetHolder::sheetChanged, this, &ClaudeCodePage::sheetChanged);
    m_view = compute();
    FeedStore &feeds = deck.feeds;
    connect(&feeds, &FeedStore::sourcesChanged, this, &ClaudeCodePage::redraw);
    connect(&feeds, &FeedStore::tokenHashChanged, this, &ClaudeCodePage::redraw);
    connect(&feeds, &FeedStore::pendingHashChanged, this, &ClaudeCodePage::redraw);
    connect(&deck.server, &Server::statusChanged, this, &ClaudeCodePage::redraw);
    connect(&deck.settings, &DeckSettings::valuesChanged, this, &ClaudeCodePage::redraw);
    connect(&watch, &ClaudeCodeWatch::placesChanged, this, &ClaudeCodePage::redraw);
    m_clock.schedule(std::chrono::milliseconds(kRedrawMs), this, [this] { tick(); });
}

ClaudeCodePage::~ClaudeCodePage() = default;

void ClaudeCodePage::tick()
{
    redraw();
    m_accounts->refreshTimes();
    m_clock.schedule(std::chrono::milliseconds(kRedrawMs), this, [this] { tick(); });
}

std::optional<quint16> ClaudeCodePage::runningPort() const
{
    return m_sheet.runningPort();
}

QString ClaudeCodePage::staleTitle(qint64 minutes)
{
    if (minutes == 300)
        return tr("5 horas");
    if (minutes == 60)
        return tr("1 hora");
    return withCount(tr("%lld minutos"), minutes);
}

QVariantList ClaudeCodePage::sampleRows()
{
    return {exampleRow(QStringLiteral("5h"), QStringLiteral("5h"), QStringLiteral("hourglass_bottom"),
                       QStringLiteral("percent"), 23),
            exampleRow(QStringLiteral("7d"), tr("Semana"), QStringLiteral("calendar_month"), QStringLiteral("percent"),
                       51),
            exampleRow(QStringLiteral("contexto"), tr("Contexto"), QStringLiteral("psychology"),
                       QStringLiteral("percent"), 41)};
}

QStringList ClaudeCodePage::sampleAccounts()
{
    return {tr("Pessoal")};
}

QStringList ClaudeCodePage::sampleLines()
{
    return {QStringLiteral("5h"), QStringLiteral("7d"), QStringLiteral("contexto")};
}

ClaudeCodePage::View ClaudeCodePage::compute() const
{
    const FeedStore &feeds = m_deck.feeds;
    const DeckSettings &settings = m_deck.settings;
    const QList<FeedSource> group = feeds.sources(kGroup);
    const QList<FeedItem> items = feeds.items(kGroup);
    QStringList itemIds;
    for (const FeedItem &item : items)
        itemIds.append(item.id);
    const DeckSettings::GroupOptions options = settings.groupOptions(kGroup);

    View v;
    v.connected = !group.isEmpty();
    v.wasConnected = !v.connected && (feeds.hasTokenHash() || feeds.hasPendingHash());
    v.hasOldFormat = !v.connected && !feeds.sources().isEmpty();
    v.serverRunning = runningPort().has_value();
    if (v.wasConnected)
        v.welcomeAbout = tr("Aguardando o primeiro envio…");
    else if (!m_watch.places().isEmpty())
        v.welcomeAbout = tr("Seus limites e suas sessões no deck.");
    else
        v.welcomeAbout = tr("O Claude Code não está neste Mac. Quando estiver, o Conectar… se acende aqui.");
    v.connectTitle = v.wasConnected ? tr("Conectar de novo…") : tr("Conectar…");
    v.canConnect = v.serverRunning && (m_wantsLimits || m_wantsSessions) && !m_watch.places().isEmpty();
    v.showsCancel = v.wasConnected && !v.hasOldFormat;
    if (v.hasOldFormat)
        v.statusText = tr("Os números ainda chegam no formato antigo, e as casas já montadas continuam funcionando. "
                          "Para ter o widget único, conecte de novo.");
    else if (v.wasConnected)
        v.statusText = tr("Conectado. Os números chegam na próxima resposta do Claude Code; as sessões, numa sessão "
                          "nova.");
    else
        v.statusText = tr("O Brimtile mostra antes o que vai mudar em cada pasta do Claude Code, e tira tudo em "
                          "Conexão › Desconectar.");

    const qsizetype sourceCount = feeds.sources().size();
    const QString count = sourceCount == 1 ? tr("1 conta") : withCount(tr("%lld contas"), sourceCount);
    v.headerText = withArguments(tr("Conectado · %@ · último envio %@"),
                                 {count, relativeTime(feeds.lastUpdate(kGroup), m_clock.now(), m_language)});

    v.show = DeckSettings::rawValue(settings.show(kGroupKey));
    v.staleMinutes = int(options.staleMinutes);
    v.staleSubtitle = withArguments(tr("Some sem envio há %@, e volta sozinho."), {staleTitle(options.staleMinutes)});
    v.limitsOn = feeds.hasItems(kGroup);
    v.sessionsConnected = std::any_of(group.cbegin(), group.cend(), hasLabelledActivity);
    v.groupSpan = int(settings.span(kGroupKey));
    v.sessionsSpan = int(settings.span(kSessionsKey));
    v.yellow = int(options.yellow);
    v.red = int(options.red);

    v.accountChoices.append(QVariantMap{{QStringLiteral("title"), tr("Última usada")}, {QStringLiteral("value"), QString()}});
    v.accountIndex = options.source ? -1 : 0;
    for (const FeedSource &source : group) {
        if (options.source == source.id)
            v.accountIndex = int(v.accountChoices.size());
        v.accountChoices.append(
            QVariantMap{{QStringLiteral("title"), source.displayName()}, {QStringLiteral("value"), source.id}});
    }

    v.chosenLines = settings.lines(kGroup, itemIds);
    for (const FeedItem &item : items) {
        const bool on = v.chosenLines.contains(item.id);
        v.lineChips.append(QVariantMap{{QStringLiteral("id"), item.id},
                                       {QStringLiteral("title"), item.short_.value_or(item.label)},
                                       {QStringLiteral("name"), item.label},
                                       {QStringLiteral("on"), on},
                                       {QStringLiteral("enabled"), on || v.chosenLines.size() < kMaxLines}});
        const int value = item.id == QLatin1String("5h") ? 23 : item.id == QLatin1String("7d") ? 51 : 41;
        v.exampleRows.append(exampleRow(item.id, item.short_.value_or(item.label),
                                        item.icon.value_or(QStringLiteral("speed")), item.kind, value));
    }
    if (v.chosenLines.size() < kMaxLines || items.size() <= kMaxLines)
        v.linesNote = tr("Em 1 casa, só a primeira.");
    else
        v.linesNote = withCount(tr("Já são %lld, o máximo. Desligue uma para ligar outra."), kMaxLines);

    const auto chosen = std::find_if(group.cbegin(), group.cend(),
                                     [&](const FeedSource &source) { return options.source == source.id; });
    if (chosen != group.cend()) {
        v.exampleAccounts = {chosen->displayName()};
    } else {
        QList<FeedSource> newestFirst = group;
        std::stable_sort(newestFirst.begin(), newestFirst.end(),
                         [](const FeedSource &a, const FeedSource &b) { return a.lastUpdate() > b.lastUpdate(); });
        for (const FeedSource &source : newestFirst)
            v.exampleAccounts.append(source.displayName());
    }
    v.groupOptions = {{QStringLiteral("yellow"), v.yellow},
                      {QStringLiteral("red"), v.red},
                      {QStringLiteral("staleMinutes"), v.staleMinutes},
                      {QStringLiteral("source"), options.source.value_or(QString())},
                      {QStringLiteral("lines"), v.chosenLines}};

    v.tokenTitle = m_tokenChanged ? tr("Trocado") : tr("Trocar");
    v.disconnectProblems = m_disconnectProblems;
    return v;
}

void ClaudeCodePage::redraw()
{
    View next = compute();
    if (next == m_view)
        return;
    m_view = std::move(next);
    Q_EMIT viewChanged();
}

void ClaudeCodePage::setWantsLimits(bool on)
{
    m_wantsLimits = on;
    redraw();
}

void ClaudeCodePage::setWantsSessions(bool on)
{
    m_wantsSessions = on;
    redraw();
}

void ClaudeCodePage::setShow(const QString &raw)
{
    if (const auto show = DeckSettings::showFromRawValue(raw))
        m_deck.settings.setShow(*show, kGroupKey);
}

void ClaudeCodePage::setGroupSpan(int span)
{
    m_deck.settings.setSpan(span, kGroupKey);
}

void ClaudeCodePage::setSessionsSpan(int span)
{
    m_deck.settings.setSpan(span, kSessionsKey);
}

void ClaudeCodePage::editGroupOptions(const std::function<void(DeckSettings::GroupOptions &)> &edit)
{
    DeckSettings::GroupOptions options = m_deck.settings.groupOptions(kGroup);
    edit(options);
    m_deck.settings.setGroupOptions(options, kGroup);
}

void ClaudeCodePage::setStaleMinutes(int minutes)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.staleMinutes = minutes; });
}

void ClaudeCodePage::setAccount(const QString &sourceId)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) {
        options.source = sourceId.isEmpty() ? std::nullopt : std::optional<QString>(sourceId);
    });
}

void ClaudeCodePage::setYellow(int percent)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.yellow = percent; });
}

void ClaudeCodePage::setRed(int percent)
{
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.red = percent; });
}

void ClaudeCodePage::toggleLine(const QString &itemId)
{
    QStringList itemIds;
    for (const FeedItem &item : m_deck.feeds.items(kGroup))
        itemIds.append(item.id);
    QStringList chosen = m_deck.settings.lines(kGroup, itemIds);
    if (chosen.contains(itemId))
        chosen.removeAll(itemId);
    else
        chosen.append(itemId);
    QStringList ordered;
    for (const QString &id : itemIds) {
        if (chosen.contains(id))
            ordered.append(id);
    }
    editGroupOptions([&](DeckSettings::GroupOptions &options) { options.lines = ordered; });
}

void ClaudeCodePage::connectClaude()
{
    ClaudeConnectRequest request;
    request.limits = m_wantsLimits;
    request.sessions = m_wantsSessions;
    connectWith(request);
}

void ClaudeCodePage::connectPart(const QString &part)
{
    ClaudeConnectRequest request;
    request.limits = part == QLatin1String("limits");
    request.sessions = part == QLatin1String("sessions");
    connectWith(request);
}

void ClaudeCodePage::connectNotice(const QString &noticeID)
{
    connectWith(m_noticesModel->requestFor(noticeID));
}

void ClaudeCodePage::pressNotice(const QString &noticeID)
{
    const bool updates = noticeID == ClaudeCodeWatch::Notice{ClaudeCodeWatch::Notice::Kind::Outdated}.id()
        && !m_notices->needsConnecting();
    if (updates)
        m_notices->updateConnection();
    else
        connectNotice(noticeID);
}

void ClaudeCodePage::connectWith(const ClaudeConnectRequest &request)
{
    m_sheet.open(request);
}

void ClaudeCodePage::closeSheet()
{
    m_sheet.close();
}

void ClaudeCodePage::changeToken()
{
    const auto port = runningPort();
    if (!port)
        return;
    m_tokenChanged = changeFeedToken(m_deck.feeds, port, m_watch.makeSetup()());
    redraw();
}

void ClaudeCodePage::disconnect()
{
    const QList<ClaudeCodeSetup::Place> places = m_watch.places();
    const QList<ClaudeCodeSetup::Outcome> failed = disconnectClaudeCode(m_watch.makeSetup()(), m_deck.feeds, m_watch);
    m_disconnectProblems.clear();
    for (const ClaudeCodeSetup::Outcome &outcome : failed) {
        QStringList folders;
        for (const ClaudeCodeSetup::Place &place : places) {
            if (place.settings == outcome.place)
                folders = place.folders;
        }
        const QString where = folders.isEmpty() ? outcome.place : placeName(folders);
        m_disconnectProblems.append(withArguments(
            tr("%@: o settings.json não é um JSON que o Brimtile entenda, e o que o Brimtile pôs nele ficou."), {where}));
    }
    redraw();
}

} // namespace brimtile
