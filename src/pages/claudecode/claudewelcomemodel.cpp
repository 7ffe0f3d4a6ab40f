/*
 * Works out what the welcome layout shows from the feed store, the server, the watch and two
 * switches. compute() derives a whole View from their current state without changing anything, and
 * update() compares it with m_view field by field, so each notification follows a real change.
 * Signals of the three sources and the switch setters all lead to update(); the sample widget's
 * data is fixed and takes no part in this.
 */
#include "claudewelcomemodel.h"

#include "claude/claudecodewatch.h"
#include "claudeexamples.h"
#include "claudepagekeys.h"
#include "feeds/feedstore.h"
#include "http/server.h"
#include "notifying.h"

namespace brimtile {

// m_view is declared after the references and the switches, so compute() can already read them
// here, with both switches true. Declaring it earlier in the class would make it read
// uninitialised members.
ClaudeWelcomeModel::ClaudeWelcomeModel(FeedStore &feeds, Server &server, ClaudeCodeWatch &watch, QObject *parent)
    : QObject(parent)
    , m_feeds(feeds)
    , m_server(server)
    , m_watch(watch)
    , m_view(compute())
{
    // These connections cover what compute() reads from outside; a new input there needs its
    // signal connected here too, or the view goes stale.
    connect(&feeds, &FeedStore::sourcesChanged, this, &ClaudeWelcomeModel::update);
    connect(&feeds, &FeedStore::tokenHashChanged, this, &ClaudeWelcomeModel::update);
    connect(&feeds, &FeedStore::pendingHashChanged, this, &ClaudeWelcomeModel::update);
    connect(&server, &Server::statusChanged, this, &ClaudeWelcomeModel::update);
    connect(&watch, &ClaudeCodeWatch::placesChanged, this, &ClaudeWelcomeModel::update);
}

ClaudeWelcomeModel::View ClaudeWelcomeModel::compute() const
{
    const bool connected = !m_feeds.sources(claudepage::kGroup).isEmpty();
    const bool hasPlaces = !m_watch.places().isEmpty();
    View v;
    v.wasConnected = !connected && (m_feeds.hasTokenHash() || m_feeds.hasPendingHash());
    // This and wasConnected can hold together. With a token hash and one source outside the group,
    // the button offers to connect again, but showsCancel is false and the status text speaks of
    // the old format. One source in the group makes both false.
    v.hasOldFormat = !connected && !m_feeds.sources().isEmpty();
    if (v.wasConnected)
        v.about = tr("Aguardando o primeiro envio…");
    else if (hasPlaces)
        v.about = tr("Seus limites e suas sessões no deck.");
    else
        v.about = tr("O Claude Code não está neste Mac. Quando estiver, o Conectar… se acende aqui.");
    v.connectTitle = v.wasConnected ? tr("Conectar de novo…") : tr("Conectar…");
    // One switch is enough: with only the limits wanted this can still be true, and with both off
    // it is false whatever the server and places say.
    v.canConnect = m_server.status().isRunning() && (m_wantsLimits || m_wantsSessions) && hasPlaces;
    v.showsCancel = v.wasConnected && !v.hasOldFormat;
    // Tested before wasConnected because both may be true and the old-format text has to win here,
    // while the choice of about above puts wasConnected first.
    if (v.hasOldFormat)
        v.statusText = tr("Os números ainda chegam no formato antigo, e as casas já montadas continuam funcionando. "
                          "Para ter o widget único, conecte de novo.");
    else if (v.wasConnected)
        v.statusText = tr("Conectado. Os números chegam na próxima resposta do Claude Code; as sessões, numa sessão "
                          "nova.");
    else
        v.statusText = tr("O Brimtile mostra antes o que vai mudar em cada pasta do Claude Code, e tira tudo em "
                          "Conexão › Desconectar.");
    return v;
}

void ClaudeWelcomeModel::update()
{
    View next = compute();
    assignNotifying(this, m_view.wasConnected, next.wasConnected, &ClaudeWelcomeModel::wasConnectedChanged);
    assignNotifying(this, m_view.hasOldFormat, next.hasOldFormat, &ClaudeWelcomeModel::hasOldFormatChanged);
    assignNotifying(this, m_view.about, std::move(next.about), &ClaudeWelcomeModel::aboutChanged);
    assignNotifying(this, m_view.connectTitle, std::move(next.connectTitle), &ClaudeWelcomeModel::connectTitleChanged);
    assignNotifying(this, m_view.canConnect, next.canConnect, &ClaudeWelcomeModel::canConnectChanged);
    assignNotifying(this, m_view.showsCancel, next.showsCancel, &ClaudeWelcomeModel::showsCancelChanged);
    assignNotifying(this, m_view.statusText, std::move(next.statusText), &ClaudeWelcomeModel::statusTextChanged);
}

void ClaudeWelcomeModel::setWantsLimits(bool on)
{
    assignNotifying(this, m_wantsLimits, on, &ClaudeWelcomeModel::wantsLimitsChanged);
    // canConnect depends on the switch, so the view is computed again once the new value is
    // stored.
    update();
}

void ClaudeWelcomeModel::setWantsSessions(bool on)
{
    assignNotifying(this, m_wantsSessions, on, &ClaudeWelcomeModel::wantsSessionsChanged);
    update();
}

QVariantList ClaudeWelcomeModel::sampleRows()
{
    return {claudeexamples::exampleRow(QStringLiteral("5h"), QStringLiteral("5h"), QStringLiteral("hourglass_bottom"),
                          QStringLiteral("percent"), 23),
            claudeexamples::exampleRow(QStringLiteral("7d"), tr("Semana"), QStringLiteral("calendar_month"),
                          QStringLiteral("percent"), 51),
            claudeexamples::exampleRow(QStringLiteral("contexto"), tr("Contexto"), QStringLiteral("psychology"),
                          QStringLiteral("percent"), 41)};
}

QStringList ClaudeWelcomeModel::sampleAccounts()
{
    return {tr("Pessoal")};
}

QStringList ClaudeWelcomeModel::sampleLines()
{
    // These ids match the first argument of each row in sampleRows(); a line renamed in one place
    // has to be renamed in the other.
    return {QStringLiteral("5h"), QStringLiteral("7d"), QStringLiteral("contexto")};
}

} // namespace brimtile
