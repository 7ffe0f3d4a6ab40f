/*
 * Carries a connection from choosing places to writing tokens and settings, and turns watch
 * notices into texts and requests. The sheet loads places, keeps the ticked settings paths in step
 * with them, and on connecting stores a new token hash, installs the scripts and edits each chosen
 * place. Once outcomes exist the sheet is frozen. The notices model keeps no list: it reads the
 * watch each time and relays its signals. Both models make their setup through the given maker,
 * while the free functions work on a setup passed in. The feed store and the installed scripts
 * must agree on the token, which decides the order of steps.
 */
#include "claude/claudeconnectsheet.h"

#include "claude/claudecodescripts.h"
#include "feeds/feedstore.h"
#include "base/tokens.h"

namespace brimtile {

namespace {

using Statusline = ClaudeCodeSetup::Statusline;
using Hooks = ClaudeCodeSetup::Hooks;

// Only the hash and the port go into the store; the plain token exists solely in the return value,
// so the caller has to install it. A value is returned on every path, which is why callers
// dereference it unchecked.
std::optional<QString> issueToken(FeedStore &feeds, quint16 port)
{
    const QString token = randomToken(32);
    feeds.setPendingHash(sha256Hex(token));
    feeds.setCommandPort(port);
    feeds.save();
    return token;
}

} // namespace

// m_setup is made by calling the member m_makeSetup, since the parameter has been moved from by
// then. Members initialize in declaration order, so m_makeSetup must stay declared before m_setup.
ClaudeConnectSheet::ClaudeConnectSheet(FeedStore &feeds, RunningPort runningPort, ClaudeConnectRequest request,
                                       ClaudeCodeWatch &watch, ClaudeCodeWatch::MakeSetup makeSetup, QObject *parent)
    : QObject(parent)
    , m_feeds(feeds)
    , m_runningPort(std::move(runningPort))
    , m_request(std::move(request))
    , m_watch(watch)
    , m_makeSetup(std::move(makeSetup))
    , m_setup(m_makeSetup())
{
}

QString ClaudeConnectSheet::installFailedText()
{
    return claudeText("Não deu para gravar os arquivos do Brimtile em ~/.config/brimtile.");
}

void ClaudeConnectSheet::load()
{
    // After a connection the places and ticks stay as they were, so the outcomes keep matching
    // what was chosen.
    if (m_outcomes)
        return;
    m_setup = m_makeSetup();
    // Holds the unreadable places too: a place whose settings only later become readable does not
    // count as new below and stays unticked.
    QSet<QString> before;
    for (const Place &place : m_places)
        before.insert(place.settings);
    // Must be read before m_places is replaced. An earlier load that found no places still leaves
    // the next one counting as the first.
    const bool firstShown = m_places.isEmpty();
    m_places = m_setup.places();
    m_accounts.clear();
    for (const Place &place : m_places) {
        for (const QString &folder : place.folders) {
            // Folders without an account name get no entry, and accountLines() skips them.
            if (auto name = m_setup.accountName(folder))
                m_accounts[folder] = *name;
        }
    }
    QSet<QString> readable;
    for (const Place &place : m_places) {
        if (place.isReadable)
            readable.insert(place.settings);
    }
    QSet<QString> chosen;
    // The first load takes its ticks from the request: every readable place, or just the readable
    // ones among "only".
    if (firstShown) {
        chosen = m_request.only ? (*m_request.only & readable) : readable;
    } else {
        // Later loads keep the user's ticks and add places that have just appeared. With A and B
        // known and only A ticked, a new readable C gives {A} | ({A, B, C} - {A, B}) = {A, C}, so
        // B stays unticked. A request with "only" gets no such additions.
        chosen = m_chosen & readable;
        if (!m_request.only)
            chosen |= readable - before;
    }
    // Goes out before the ticks are updated, so a slot that reads chosen() here still sees the
    // previous set.
    Q_EMIT placesChanged();
    setChosen(chosen);
}

void ClaudeConnectSheet::setChosen(QSet<QString> chosen)
{
    // Equal sets send no signal, so reloading on each activation or ticking twice causes no
    // needless updates.
    if (chosen == m_chosen)
        return;
    m_chosen = std::move(chosen);
    Q_EMIT chosenChanged();
}

void ClaudeConnectSheet::choose(const QString &settingsPath, bool ticked)
{
    QSet<QString> chosen = m_chosen;
    // Ticking needs a known, readable place, whereas unticking works for any path. An ignored
    // request leaves the copy equal to m_chosen, and setChosen() then does nothing.
    const bool readable = std::any_of(m_places.begin(), m_places.end(),
                                      [&](const Place &p) { return p.settings == settingsPath && p.isReadable; });
    if (ticked && readable)
        chosen.insert(settingsPath);
    else if (!ticked)
        chosen.remove(settingsPath);
    setChosen(chosen);
}

bool ClaudeConnectSheet::canConnect() const
{
    // The port is asked for on each call and has no change signal in this class, so the answer can
    // change without any signal from the sheet.
    return !m_outcomes && !m_chosen.isEmpty() && m_runningPort() && hasJQ();
}

void ClaudeConnectSheet::setProblem(const QString &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void ClaudeConnectSheet::connectChosen()
{
    const auto port = m_runningPort();
    // Checked again here because the server may have stopped since canConnect() was asked; the
    // port read once above serves both the store and the scripts.
    if (!port || m_outcomes)
        return;
    const auto token = issueToken(m_feeds, *port);
    QList<Place> taken;
    for (const Place &place : m_places) {
        if (m_chosen.contains(place.settings))
            taken.append(place);
    }
    // Without jq, install() is not called at all. On failure no place has been edited and
    // m_outcomes stays empty, so the user can try again.
    if (!m_setup.jq() || !m_setup.install(*port, *token, true)) {
        setProblem(installFailedText());
        return;
    }
    QList<ClaudeCodeSetup::Outcome> outcomes;
    for (const Place &place : taken)
        outcomes.append(m_setup.connect(place, m_request.limits, m_request.sessions));
    // Setting this makes isDone() true, even if single outcomes report trouble; from here load()
    // and connectChosen() return early.
    m_outcomes = outcomes;
    setProblem(QString());
    Q_EMIT outcomesChanged();

    // Places the user left unticked count as turned down, so their folders join the dismissed set.
    // Unreadable places are left out, as they could not be ticked, and so are those already
    // connected.
    QStringList left;
    for (const Place &place : m_places) {
        // m_places still holds what the last load() found, so this is the state before connecting.
        // Only a wrappable statusline together with no hooks counts as unconnected; SendsByItself
        // or outdated hooks count as connected.
        const bool wasConnected = place.statusline.kind != Statusline::Kind::Wrappable || place.hooks != Hooks::None;
        if (place.isReadable && !m_chosen.contains(place.settings) && !wasConnected)
            left.append(place.folders);
    }
    // The stored set is extended, not replaced, so earlier dismissals survive; the refresh comes
    // after storing so that it works with the new set.
    if (!left.isEmpty()) {
        std::set<QString> dismissed = m_watch.dismissed();
        dismissed.insert(left.begin(), left.end());
        m_watch.storeDismissed(dismissed);
        m_watch.refresh();
    }
}

QStringList ClaudeConnectSheet::planLines(const Place &place) const
{
    // An unreadable place gets this single line whatever the request asks for.
    if (!place.isReadable)
        return {claudeText("O settings.json não é um JSON que o Brimtile entenda: fica como está.")};
    QStringList lines;
    // Gives at most one line per requested part, limits before sessions. A part left out of the
    // request is not mentioned, whatever its state.
    if (m_request.limits) {
        switch (place.statusline.kind) {
        case Statusline::Kind::Wrappable:
            if (place.statusline.original)
                lines.append(claudeText("Limites: a statusline passa pelo Brimtile e continua mostrando o mesmo (%1).")
                                 .arg(*place.statusline.original));
            else
                lines.append(claudeText("Limites: o Brimtile põe uma statusline que só manda os números; embaixo do "
                                        "Claude Code nada muda."));
            break;
        case Statusline::Kind::Wrapped:
            lines.append(claudeText("Limites: já ligados."));
            break;
        case Statusline::Kind::SendsByItself:
            lines.append(claudeText("Limites: o script da statusline já manda os números (do comando copiado antes) "
                                    "e fica como está."));
            break;
        }
    }
    if (m_request.sessions) {
        switch (place.hooks) {
        case Hooks::None:
            lines.append(claudeText("Sessões: avisos (hooks) acrescentados ao settings.json; os seus continuam."));
            break;
        case Hooks::Current:
            lines.append(claudeText("Sessões: já ligadas."));
            break;
        case Hooks::Outdated:
            lines.append(claudeText("Sessões: os avisos do Brimtile passam para a versão nova; os seus continuam."));
            break;
        }
    }
    return lines;
}

QStringList ClaudeConnectSheet::accountLines(const Place &place) const
{
    QStringList accounts;
    for (const QString &folder : place.folders) {
        const auto it = m_accounts.find(folder);
        if (it == m_accounts.end())
            continue;
        // The folder is named only when the place has several: folders "a" and "b" give "~/a:
        // name" and "~/b: name", a single folder just "name".
        accounts.append(place.folders.size() > 1 ? QStringLiteral("~/") + folder + QStringLiteral(": ") + it->second
                                                 : it->second);
    }
    return accounts;
}

ClaudeCodeNotices::ClaudeCodeNotices(ClaudeCodeWatch &watch, ClaudeCodeWatch::MakeSetup makeSetup, QObject *parent)
    : QObject(parent)
    , m_watch(watch)
    , m_makeSetup(std::move(makeSetup))
{
    QObject::connect(&m_watch, &ClaudeCodeWatch::noticesChanged, this, &ClaudeCodeNotices::rowsChanged);
    QObject::connect(&m_watch, &ClaudeCodeWatch::hasJQChanged, this, &ClaudeCodeNotices::rowsChanged);
    // The button and secondary texts also depend on m_needsConnecting, which the watch knows
    // nothing about, so its change has to reach rowsChanged as well.
    QObject::connect(this, &ClaudeCodeNotices::needsConnectingChanged, this, &ClaudeCodeNotices::rowsChanged);
}

QString ClaudeCodeNotices::actionText(const ClaudeCodeWatch::Notice &notice) const
{
    using Kind = ClaudeCodeWatch::Notice::Kind;
    // Tested first, so a new account is offered a first connection even while m_needsConnecting is
    // set.
    if (notice.kind == Kind::NewAccount)
        return claudeText("Conectar…");
    if (notice.kind == Kind::Broken || m_needsConnecting)
        return claudeText("Conectar de novo…");
    return claudeText("Atualizar");
}

bool ClaudeCodeNotices::isActionEnabled(const ClaudeCodeWatch::Notice &notice) const
{
    // jq blocks only the direct update of outdated hooks. The other cases lead to a connect
    // request, and the sheet checks for jq itself in canConnect().
    return notice.kind != ClaudeCodeWatch::Notice::Kind::Outdated || m_needsConnecting || m_watch.hasJQ();
}

ClaudeConnectRequest ClaudeCodeNotices::requestFor(const QString &noticeID) const
{
    for (const auto &notice : m_watch.notices()) {
        if (notice.id() == noticeID)
            return request(notice);
    }
    // The default request has no "only", so every readable place starts ticked with both parts on.
    return {};
}

QList<ClaudeCodeWatch::Notice> ClaudeCodeNotices::shown() const
{
    QList<ClaudeCodeWatch::Notice> list;
    for (const auto &notice : m_watch.notices()) {
        if (notice.kind != ClaudeCodeWatch::Notice::Kind::Found)
            list.append(notice);
    }
    return list;
}

QString ClaudeCodeNotices::title(const ClaudeCodeWatch::Notice &notice) const
{
    using Kind = ClaudeCodeWatch::Notice::Kind;
    // Notices with places name the folders of the first one; the fallback keeps first() from being
    // called on an empty list.
    const QStringList folders = notice.places.isEmpty() ? notice.folders : notice.places.first().folders;
    switch (notice.kind) {
    case Kind::NewAccount:
        return claudeText("Conta nova do Claude Code: %1").arg(placeName(folders));
    case Kind::Broken:
        return claudeText("A conexão de %1 mudou").arg(placeName(folders));
    case Kind::Outdated:
        return claudeText("Atualizar a conexão");
    case Kind::Found:
        break;
    }
    return {};
}

QString ClaudeCodeNotices::brokenText(bool limits, bool sessions)
{
    if (limits && sessions)
        return claudeText("A statusline foi trocada e os avisos do Brimtile saíram: os limites e as sessões dessa "
                          "conta pararam de chegar.");
    if (limits)
        return claudeText("A statusline foi trocada, e os limites dessa conta pararam de chegar.");
    // Reached whenever limits is false, so the sessions flag is not tested here.
    return claudeText("Os avisos do Brimtile saíram do settings.json, e as sessões dessa conta pararam de chegar.");
}

QString ClaudeCodeNotices::secondaryLine(const ClaudeCodeWatch::Notice &notice) const
{
    using Kind = ClaudeCodeWatch::Notice::Kind;
    switch (notice.kind) {
    case Kind::NewAccount:
        return claudeText("Ela ainda não manda nada para o deck.");
    case Kind::Broken:
        return brokenText(notice.limits, notice.sessions);
    case Kind::Outdated:
        // Missing jq is told before missing files, because connecting again needs jq too.
        if (!m_watch.hasJQ())
            return claudeText("Os avisos do Brimtile no settings.json são de uma versão anterior. Para atualizar, "
                              "falta o jq: instale com brew install jq, no app Terminal, e volte aqui.");
        if (m_needsConnecting)
            return claudeText("Os avisos do Brimtile no settings.json são de uma versão anterior, e os arquivos do "
                              "Brimtile em ~/.config/brimtile sumiram. Conecte de novo.");
        return claudeText("Com os avisos novos, cada sessão aparece no deck assim que abre, com o nome que você deu "
                          "em /rename. Muda só os avisos do Brimtile no settings.json, com uma cópia de logo antes.");
    case Kind::Found:
        break;
    }
    return {};
}

ClaudeConnectRequest ClaudeCodeNotices::request(const ClaudeCodeWatch::Notice &notice) const
{
    using Kind = ClaudeCodeWatch::Notice::Kind;
    ClaudeConnectRequest request;
    QSet<QString> only;
    for (const auto &place : notice.places)
        only.insert(place.settings);
    // Set even when the notice has no places: an empty set ticks nothing, while an unset one would
    // tick every readable place.
    request.only = only;
    // Only the parts that stopped are asked for; a new account keeps the defaults, both on.
    if (notice.kind == Kind::Broken) {
        request.limits = notice.limits;
        request.sessions = notice.sessions;
    } else if (notice.kind == Kind::Outdated) {
        request.limits = false;
        request.sessions = true;
    }
    return request;
}

void ClaudeCodeNotices::setProblem(const QString &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}

void ClaudeCodeNotices::updateConnection()
{
    using Problem = ClaudeCodeSetup::Problem;
    const auto result = m_makeSetup().update();
    const auto problem = result ? std::nullopt : ClaudeCodeSetup::problemOf(result.error());
    if (result) {
        // An unreadable settings.json does not make the update fail; it shows up only as a change
        // in that place's outcome, so the outcomes are searched for it.
        const bool notJSON = std::any_of(result->begin(), result->end(), [](const auto &outcome) {
            return outcome.changes.contains(ClaudeCodeSetup::Change::NotJSON);
        });
        setProblem(notJSON ? claudeText("Um settings.json não é um JSON que o Brimtile entenda: ficou como estava.")
                           : QString());
    } else if (problem == Problem::NoJQ) {
        setProblem(claudeText("Falta o jq: instale com brew install jq, no app Terminal, e volte aqui."));
    } else if (problem == Problem::NotConnected) {
        // No problem text is set here, since secondaryLine() explains this state once the flag is
        // on.
        if (!m_needsConnecting) {
            m_needsConnecting = true;
            Q_EMIT needsConnectingChanged();
        }
        setProblem(QString());
    } else {
        setProblem(ClaudeConnectSheet::installFailedText());
    }
    // Runs after failures too, so the notices reflect whatever the attempt left on disk.
    m_watch.refresh();
}

bool changeFeedToken(FeedStore &feeds, std::optional<quint16> runningPort, const ClaudeCodeSetup &setup)
{
    if (!runningPort)
        return false;
    // Read before issueToken() overwrites both; they are needed if the installation fails.
    const auto previousHash = feeds.pendingHash();
    const auto previousPort = feeds.commandPort();
    const auto token = issueToken(feeds, *runningPort);
    if (setup.install(*runningPort, *token, true).ok())
        return true;
    // The scripts post with whatever feed.curl holds: the new hash stays
    // pending only when the new token reached it, so no post is refused.
    if (setup.token() != token) {
        // An unreadable installed token also leads here, since an empty value differs from the new
        // one.
        feeds.setPendingHash(previousHash);
        feeds.setCommandPort(previousPort);
        feeds.save();
    }
    return false;
}

bool reinstallWithPort(const ClaudeCodeSetup &setup, quint16 port)
{
    // The installed token is reused, so the store's hash needs no change; without one nothing is
    // written.
    const auto token = setup.token();
    return token && setup.install(port, *token, false).ok();
}

QList<ClaudeCodeSetup::Outcome> disconnectClaudeCode(const ClaudeCodeSetup &setup, FeedStore &feeds,
                                                     ClaudeCodeWatch &watch)
{
    QList<ClaudeCodeSetup::Outcome> failed;
    // Failed places are only collected: the store and the watch are still cleared afterwards.
    for (const auto &outcome : setup.disconnect()) {
        if (outcome.changes.contains(ClaudeCodeSetup::Change::NotJSON))
            failed.append(outcome);
    }
    feeds.disconnect();
    watch.disconnected();
    return failed;
}

} // namespace brimtile
