/*
 * Ties together the parts of the Claude Code page: it builds their models over one deck and one
 * watch, follows whether Claude is connected and the server runs, and carries out the page's
 * actions. Signals from the feed store and the server both lead to update(), which works out both
 * flags anew. The connect actions each build a request and end in connectWith(), which opens the
 * sheet, while changeToken() and disconnect() act at once and leave their result in a property.
 */
#include "claudecodepage.h"

#include "claude/claudeconnectsheet.h"
#include "claudeconnectpagemodel.h"
#include "claudepagekeys.h"
#include "feeds/feedstore.h"
#include "http/server.h"
#include "notifying.h"
#include "textarguments.h"

namespace brimtile {

// m_noticesModel is given *m_notices, so m_notices must stay declared, and thus built, before it.
ClaudeCodePage::ClaudeCodePage(Deck deck, ClaudeCodeWatch &watch, Clock &clock, Clipboard &clipboard,
                               QString language, QObject *parent)
    : QObject(parent)
    , m_deck(deck)
    , m_watch(watch)
    , m_welcome(std::make_unique<ClaudeWelcomeModel>(deck.feeds, deck.server, watch))
    , m_connectedModel(std::make_unique<ClaudeConnectedModel>(deck.feeds, clock, std::move(language)))
    , m_options(std::make_unique<ClaudeOptionsModel>(deck.feeds, deck.settings))
    , m_notices(std::make_unique<ClaudeCodeNotices>(watch, watch.makeSetup()))
    , m_noticesModel(std::make_unique<ClaudeNoticesPageModel>(*m_notices))
    , m_sheet({deck.server, deck.feeds}, watch, clipboard)
{
    connect(&m_sheet, &ClaudeSheetHolder::sheetChanged, this, &ClaudeCodePage::sheetChanged);
    // The first values are set directly: nothing can be connected to this object's signals yet.
    m_connected = !deck.feeds.sources(claudepage::kGroup).isEmpty();
    m_serverRunning = m_sheet.runningPort().has_value();
    connect(&deck.feeds, &FeedStore::sourcesChanged, this, &ClaudeCodePage::update);
    connect(&deck.server, &Server::statusChanged, this, &ClaudeCodePage::update);
}

ClaudeCodePage::~ClaudeCodePage() = default;

void ClaudeCodePage::update()
{
    assignNotifying(this, m_connected, !m_deck.feeds.sources(claudepage::kGroup).isEmpty(),
                    &ClaudeCodePage::connectedChanged);
    assignNotifying(this, m_serverRunning, m_sheet.runningPort().has_value(), &ClaudeCodePage::serverRunningChanged);
}

QString ClaudeCodePage::tokenTitle() const
{
    return m_tokenChanged ? tr("Trocado") : tr("Trocar");
}

void ClaudeCodePage::connectClaude()
{
    ClaudeConnectRequest request;
    request.limits = m_welcome->wantsLimits();
    request.sessions = m_welcome->wantsSessions();
    connectWith(request);
}

void ClaudeCodePage::connectPart(const QString &part)
{
    // A part name other than these two leaves both wishes off.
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
    // Only the outdated notice can be settled without the sheet, and only while the connection
    // does not have to be made anew.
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
    // The port is passed on with the new token, so without a running server nothing is changed.
    const auto port = m_sheet.runningPort();
    if (!port)
        return;
    assignNotifying(this, m_tokenChanged, changeFeedToken(m_deck.feeds, port, m_watch.makeSetup()()),
                    &ClaudeCodePage::tokenTitleChanged);
}

void ClaudeCodePage::disconnect()
{
    // Read before disconnecting, which is handed the watch too, so that the folder names come from
    // the state before it.
    const QList<ClaudeCodeSetup::Place> places = m_watch.places();
    const QList<ClaudeCodeSetup::Outcome> failed = disconnectClaudeCode(m_watch.makeSetup()(), m_deck.feeds, m_watch);
    QStringList problems;
    for (const ClaudeCodeSetup::Outcome &outcome : failed) {
        QStringList folders;
        for (const ClaudeCodeSetup::Place &place : places) {
            if (place.settings == outcome.place)
                folders = place.folders;
        }
        // A failed place that matches none of the listed ones is named by its settings path.
        const QString where = folders.isEmpty() ? outcome.place : placeName(folders);
        problems.append(withArguments(
            tr("%@: o settings.json não é um JSON que o Brimtile entenda, e o que o Brimtile pôs nele ficou."), {where}));
    }
    // Assigned even when the list is empty, so a disconnection without failures clears the
    // problems of an earlier one.
    assignNotifying(this, m_disconnectProblems, std::move(problems), &ClaudeCodePage::disconnectProblemsChanged);
}

} // namespace brimtile
