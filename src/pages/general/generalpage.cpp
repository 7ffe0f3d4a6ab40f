/*
 * Presents the deck's state as ready texts, colours and switches, and hands the user's actions to
 * the objects that carry them out. The status, address, device and switch getters ask those
 * objects at the moment of the call, so the connections in the constructor only announce that a
 * property may read differently. The Claude Code offer works from a kept copy instead:
 * noticesChanged() picks it from the watch, and both the text and the dismissal use that copy.
 */
#include "generalpage.h"

#include <QPointer>

#include "actions/launchatlogin.h"
#include "textarguments.h"
#include "traymenu.h"
#include "actions/keepawake.h"
#include "feeds/feedstore.h"
#include "http/server.h"
#include "pairing/computeridentity.h"
#include "pairing/pairing.h"

namespace brimtile {

GeneralPage::GeneralPage(Deck deck, ClaudeCodeWatch &claude, Clock &clock, Clipboard &clipboard,
                         std::unique_ptr<LaunchAtLogin> launchAtLogin, QString version, QObject *parent)
    : QObject(parent)
    , m_deck(deck)
    , m_claude(claude)
    , m_copy(clipboard, clock)
    , m_launchAtLogin(std::move(launchAtLogin))
    , m_sheet({deck.server, deck.feeds}, claude, clipboard)
    , m_version(version.isEmpty() ? QStringLiteral("1.0") : std::move(version))
{
    connect(&m_sheet, &ClaudeSheetHolder::sheetChanged, this, &GeneralPage::sheetChanged);
    // connectClaude() only emits the request; this connection is what opens the sheet.
    connect(this, &GeneralPage::claudeConnectRequested, &m_sheet, &ClaudeSheetHolder::open);
    connect(&m_deck.server, &Server::statusChanged, this, &GeneralPage::statusChanged);
    connect(&m_deck.pairing, &Pairing::devicesChanged, this, &GeneralPage::devicesLineChanged);
    // The devices line also tells whether Claude Code is connected, so a change of feed sources
    // affects it as much as a change of devices.
    connect(&m_deck.feeds, &FeedStore::sourcesChanged, this, &GeneralPage::devicesLineChanged);
    connect(&m_copy, &CopyFeedback::copiedChanged, this, &GeneralPage::copiedChanged);
    connect(&m_deck.keepAwake, &KeepAwake::isActiveChanged, this, &GeneralPage::keepAwakeChanged);
    connect(m_launchAtLogin.get(), &LaunchAtLogin::isEnabledChanged, this, &GeneralPage::launchAtLoginChanged);
    connect(&m_claude, &ClaudeCodeWatch::noticesChanged, this, &GeneralPage::noticesChanged);
    // Picks up notices the watch already holds, for which no signal would come after this point.
    noticesChanged();
}

// Defined here because the header only declares LaunchAtLogin, and the unique_ptr needs the
// complete type to delete it.
GeneralPage::~GeneralPage() = default;

QString GeneralPage::statusTitle() const
{
    // With no default branch, a compiler can warn when a Kind has no case. The return after the
    // switch answers for a value outside the enumeration.
    switch (m_deck.server.status().kind) {
    case ServerStatus::Kind::Running: return tr("O deck está no ar");
    case ServerStatus::Kind::Stopped:
    case ServerStatus::Kind::Starting: return tr("O Brimtile está iniciando…");
    case ServerStatus::Kind::Failed: return tr("O deck não abriu");
    }
    return {};
}

QColor GeneralPage::statusColor() const
{
    switch (m_deck.server.status().kind) {
    case ServerStatus::Kind::Running: return QColor(48, 209, 88);
    case ServerStatus::Kind::Stopped:
    case ServerStatus::Kind::Starting: return QColor(255, 214, 10);
    case ServerStatus::Kind::Failed: return QColor(255, 69, 58);
    }
    return {};
}

QString GeneralPage::deckAddress() const
{
    const ServerStatus status = m_deck.server.status();
    if (!status.isRunning())
        return {};
    // There may be no URL even while the server runs; the page then shows an empty address.
    const auto url = m_deck.identity.deckURL(status.port);
    return url ? url->toString() : QString();
}

bool GeneralPage::portsBusy() const
{
    return m_deck.server.status().kind == ServerStatus::Kind::Failed;
}

QString GeneralPage::portsTitle() const
{
    return busyPortsText(tr("As portas %@–%@ estão ocupadas"));
}

QString GeneralPage::devicesLine() const
{
    // Zero and one have sentences of their own. A count of 3 fills the placeholder and gives "3
    // aparelhos conectados", and a source in the Claude group appends " · Claude Code conectado".
    const qsizetype count = m_deck.pairing.devices().size();
    QString line;
    if (count == 0)
        line = tr("Nenhum aparelho conectado");
    else if (count == 1)
        line = tr("1 aparelho conectado");
    else
        line = tr("%lld aparelhos conectados").replace(QLatin1String("%lld"), QString::number(count));
    if (!m_deck.feeds.sources(kClaudeGroup).isEmpty())
        line += tr(" · Claude Code conectado");
    return line;
}

QString GeneralPage::copyTitle() const
{
    return m_copy.copied() ? tr("Copiado") : tr("Copiar o link");
}

bool GeneralPage::keepAwake() const
{
    return m_deck.keepAwake.isActive();
}

void GeneralPage::setKeepAwake(bool on)
{
    // A refused switch sends the switch back to the state.
    m_deck.keepAwake.setActive(on, [self = QPointer<GeneralPage>(this)](bool ok) {
        // The answer may arrive after the page is gone; the QPointer is null by then and nothing
        // is emitted.
        if (self && !ok)
            Q_EMIT self->keepAwakeChanged();
    });
}

bool GeneralPage::launchAtLogin() const
{
    return m_launchAtLogin->isEnabled();
}

void GeneralPage::setLaunchAtLogin(bool on)
{
    m_launchAtLogin->setEnabled(on);
    // The switch in the view has already moved. If the setting did not follow, there may be no
    // change for m_launchAtLogin to report, so the page emits the signal itself to make the view
    // read the real state.
    if (m_launchAtLogin->isEnabled() != on)
        Q_EMIT launchAtLoginChanged();
}

QString GeneralPage::claudeNoticeText() const
{
    if (!m_notice)
        return {};
    return withArguments(tr("Achei o Claude Code em %@ (%@). Conecte para ver os limites e as sessões no deck."),
                         {accountCountText(m_notice->folders), placeName(m_notice->folders)});
}

QString GeneralPage::versionLine() const
{
    return withArguments(tr("Versão %@ · Um app da Marlo"), {m_version});
}

QString GeneralPage::siteTip() const
{
    // Only the host is put into the tip, without scheme or path.
    return withArguments(tr("Abre %@ no navegador"), {QUrl(QString::fromLatin1(kSiteAddress)).host()});
}

void GeneralPage::copyAddress()
{
    const QString address = deckAddress();
    // While there is no address, the clipboard keeps what it holds.
    if (!address.isEmpty())
        m_copy.copy(address);
}

void GeneralPage::retry()
{
    m_deck.server.start();
}

void GeneralPage::dismissClaudeNotice()
{
    // The kept notice is not cleared here; it goes when the watch signals a list that no longer
    // has it.
    if (m_notice)
        m_claude.dismiss(*m_notice);
}

void GeneralPage::connectClaude()
{
    ClaudeConnectRequest request;
    request.limits = true;
    request.sessions = true;
    Q_EMIT claudeConnectRequested(request);
}

void GeneralPage::noticesChanged()
{
    std::optional<ClaudeCodeWatch::Notice> found;
    // The first Found notice wins and other kinds are passed over: with Found A before Found B the
    // page offers A, and B takes its place once the watch reports a list without A.
    for (const ClaudeCodeWatch::Notice &notice : m_claude.notices()) {
        if (notice.kind == ClaudeCodeWatch::Notice::Kind::Found) {
            found = notice;
            break;
        }
    }
    // Two empty optionals compare equal, so the signal is sent only when an offer appears, goes
    // away or becomes a different one.
    if (found == m_notice)
        return;
    m_notice = std::move(found);
    Q_EMIT claudeNoticeChanged();
}

} // namespace brimtile
