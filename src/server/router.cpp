/*
 * Answers the deck server's HTTP requests. handle() first turns away foreign networks, origins and
 * hosts, then sends paths under /api/ to api() and treats the rest as files of the web root. api()
 * matches method and path; endpoints for a paired device get its id from authorizedDevice(), info
 * and pairing need no token, and the feed checks a token of its own. The router keeps only
 * m_parts, so whatever lasts between requests lives in the stores it points to. Each path must use
 * the reply callback once, either by calling it or by moving it on.
 */
#include "server/router.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include "actions/actionrunner.h"
#include "actions/actionstore.h"
#include "actions/layoutstore.h"
#include "actions/translations.h"
#include "feeds/feedstore.h"
#include "feeds/feedtext.h"
#include "feeds/systemmonitor.h"
#include "server/deckvisibility.h"
#include "server/pairing.h"

namespace brimtile {

namespace {

// A message for the deck, in the user's language (the Portuguese text is its key).
QString tr(const char *portuguese)
{
    return Translations::localized(QString::fromUtf8(portuguese));
}

// The trailing space is part of the prefix: cutting its 7 characters from "Bearer abc" leaves
// "abc". The match is case-sensitive.
const QString kBearer = QStringLiteral("Bearer ");

HTTPResponse unauthorizedDevice()
{
    return HTTPResponse::error(QStringLiteral("unauthorized"), tr("Este aparelho não está conectado a este Mac."), 401);
}

HTTPResponse unauthorizedFeed()
{
    return HTTPResponse::error(QStringLiteral("unauthorized"), tr("Este envio não está conectado a este Mac."), 401);
}

HTTPResponse badPairing()
{
    return HTTPResponse::error(QStringLiteral("bad_request"), tr("Pedido de conexão inválido."), 400);
}

HTTPResponse fileNotFound()
{
    return HTTPResponse::error(QStringLiteral("not_found"), tr("Arquivo não encontrado."), 404);
}

// Counts characters as a reader sees them, so a letter followed by a combining accent is one, not
// two. The finder starts at 0 and gives -1 past the end: "ab" yields 1, 2, -1 and counts 2, and
// empty text counts 0.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

// Only monitor and webRoot are tested before use. The other pointers in parts are followed
// unchecked, so they must be set before the first request comes in.
Router::Router(Parts parts)
    : m_parts(std::move(parts))
{
}

// The order matters: the network, Origin and Host checks come before everything else, so they also
// cover preflights and static files, which ask for no token. A request without a peer skips the
// network check and is given the address "local" for pairing.
void Router::handle(const HTTPRequest &request, const std::optional<LocalNetwork::Host> &peer, Reply reply) const
{
    if (peer && !LocalNetwork::isLocal(*peer)) {
        reply(HTTPResponse::error(QStringLiteral("forbidden_network"), tr("O Brimtile só atende aparelhos da rede local."), 403));
        return;
    }
    const HTTPResponse foreignOrigin = HTTPResponse::error(
        QStringLiteral("forbidden_origin"),
        tr("Abra o deck pelo endereço que o Brimtile mostra no Mac, com .local ou o número."), 403);
    // A missing Origin passes, because clients other than browsers usually send none; the same
    // goes for a missing Host below. When a header is there, it has to be local.
    if (const auto origin = request.header(QStringLiteral("origin")); origin && !LocalNetwork::isLocalOrigin(*origin)) {
        reply(foreignOrigin);
        return;
    }
    if (const auto host = request.header(QStringLiteral("host"));
        host && !LocalNetwork::isLocalHost(LocalNetwork::hostPart(*host))) {
        reply(foreignOrigin);
        return;
    }
    // A browser's preflight carries no Authorization header, so it is answered before any token is
    // looked for.
    if (request.method == QLatin1String("OPTIONS")) {
        reply(HTTPResponse::noContent());
        return;
    }
    if (request.path.startsWith(QLatin1String("/api/"))) {
        api(request, peer ? peer->text() : QStringLiteral("local"), std::move(reply));
        return;
    }
    reply(staticFile(request));
}

// Finds the token in the Authorization header or, when that is absent or not a Bearer one, in the
// query's token parameter, which serves callers that cannot set headers, such as a browser's
// EventSource. A Bearer header wins even when its token turns out to be unknown; the query is not
// tried after it.
std::optional<QString> Router::authorizedDevice(const HTTPRequest &request) const
{
    std::optional<QString> token;
    if (const auto auth = request.header(QStringLiteral("authorization")); auth && auth->startsWith(kBearer))
        token = auth->mid(kBearer.size());
    else if (const auto it = request.query.constFind(QStringLiteral("token")); it != request.query.constEnd())
        token = it.value();
    if (!token)
        return std::nullopt;
    const auto device = m_parts.pairing->device(*token);
    if (!device)
        return std::nullopt;
    return device->id;
}

// The first matching branch answers. A known path with the wrong method matches none and ends in
// the same 404 as an unknown path.
void Router::api(const HTTPRequest &request, const QString &address, Reply reply) const
{
    const QString &method = request.method;
    const QString &path = request.path;
    // Runs answer with the device's id, or replies 401 without running it. It captures reply by
    // reference, which holds because answer is called before api() returns; anything that outlives
    // this call has to move reply out, as the run branch does.
    const auto withDevice = [&](auto &&answer) {
        const auto device = authorizedDevice(request);
        if (!device) {
            reply(unauthorizedDevice());
            return;
        }
        answer(*device);
    };

    if (method == QLatin1String("GET") && path == QLatin1String("/api/v1/info")) {
        reply(info());
    } else if (method == QLatin1String("POST") && path == QLatin1String("/api/v1/pair")) {
        reply(pair(request, address));
    } else if (method == QLatin1String("GET") && path.startsWith(QLatin1String("/api/v1/pair/"))) {
        // "/api/v1/pair/" is 13 characters long, so what follows it is the request's id.
        reply(pairStatus(path.mid(13)));
    } else if (method == QLatin1String("DELETE") && path == QLatin1String("/api/v1/pair")) {
        // The id comes from the caller's own token, so a device can end only its own pairing here.
        withDevice([&](const QString &device) {
            m_parts.pairing->remove(device);
            reply(HTTPResponse::noContent());
        });
    } else if (method == QLatin1String("GET") && path == QLatin1String("/api/v1/actions")) {
        withDevice([&](const QString &) { reply(actionList()); });
    } else if (method == QLatin1String("POST") && path.startsWith(QLatin1String("/api/v1/actions/"))
               && path.endsWith(QLatin1String("/run"))) {
        withDevice([&](const QString &) {
            // The prefix takes 16 characters and "/run" 4: "/api/v1/actions/abc/run" has 23, so
            // mid(16, 3) gives "abc". "/api/v1/actions/run" has only 19, because prefix and suffix
            // share a slash; without the guard the length would be -1, which mid() reads as "to
            // the end", and the id would be "run".
            const QString id = path.size() < 20 ? QString() : path.mid(16, path.size() - 20);
            run(id, std::move(reply));
        });
    } else if (method == QLatin1String("GET") && path == QLatin1String("/api/v1/widgets")) {
        withDevice([&](const QString &) { reply(widgetList()); });
    } else if (method == QLatin1String("POST") && path == QLatin1String("/api/v1/feed")) {
        // Feed senders are not paired devices, so this goes around withDevice and postFeed()
        // checks their token.
        reply(postFeed(request));
    } else if (method == QLatin1String("GET") && path == QLatin1String("/api/v1/events")) {
        withDevice([&](const QString &device) { reply(eventStream(device)); });
    } else if (method == QLatin1String("GET") && path == QLatin1String("/api/v1/layout")) {
        withDevice([&](const QString &device) { reply(readLayout(device)); });
    } else if (method == QLatin1String("PUT") && path == QLatin1String("/api/v1/layout")) {
        withDevice([&](const QString &device) { reply(writeLayout(request, device)); });
    } else {
        reply(HTTPResponse::error(QStringLiteral("not_found"), tr("Endereço desconhecido."), 404));
    }
}

HTTPResponse Router::info() const
{
    Json body;
    body["app"] = "brimtile";
    body["proto"] = 1;
    body["id"] = m_parts.identity.id.toStdString();
    body["name"] = m_parts.identity.name.toStdString();
    body["os"] = m_parts.os.toStdString();
    body["version"] = (m_parts.version.isEmpty() ? QStringLiteral("1.0") : m_parts.version).toStdString();
    return HTTPResponse::json(body);
}

// Needs no token, since this is how a device gets one. Every field is checked before the pairing
// store sees the request, and the name is passed on in its cleaned form, not as it was sent. The
// answer is 200 with a token when approved at once, or 202 with a request id that the device then
// asks about through pairStatus().
HTTPResponse Router::pair(const HTTPRequest &request, const QString &address) const
{
    const auto body = parseJson(request.body);
    if (!body)
        return badPairing();
    JsonReader reader(*body);
    const QString deviceID = reader.required<QString>("deviceId");
    const QString deviceName = reader.required<QString>("deviceName");
    const QString platform = reader.required<QString>("platform");
    const std::optional<QString> secret = reader.optional<QString>("secret");
    if (!reader.ok())
        return badPairing();
    const qsizetype idLength = graphemeCount(deviceID);
    const std::optional<QString> name = cleanFeedText(deviceName);
    // The length is in visible characters, 1 to 100, and a name that cleaning leaves with nothing
    // usable is refused like a missing one.
    if (idLength < 1 || idLength > 100 || !name
        || (platform != QLatin1String("ios") && platform != QLatin1String("android") && platform != QLatin1String("web")))
        return badPairing();

    const Pairing::Outcome outcome = m_parts.pairing->request(deviceID, *name, platform, secret, address);
    Json answer;
    switch (outcome.kind) {
    case Pairing::Outcome::Kind::Approved:
        answer["status"] = "approved";
        answer["token"] = outcome.value.toStdString();
        return HTTPResponse::json(answer);
    case Pairing::Outcome::Kind::Pending:
        answer["status"] = "pending";
        answer["requestId"] = outcome.value.toStdString();
        answer["expiresIn"] = 120;
        return HTTPResponse::json(answer, 202);
    case Pairing::Outcome::Kind::InvalidSecret:
        return HTTPResponse::error(QStringLiteral("invalid_secret"),
                                   tr("Este código já foi usado ou venceu. Abra um novo no Mac."), 401);
    case Pairing::Outcome::Kind::RateLimited:
        // Leaves the switch for the 429 below, so the function returns a response on every path.
        break;
    }
    return HTTPResponse::error(QStringLiteral("rate_limited"), tr("Pedidos demais. Espere um minuto."), 429);
}

// The request id alone is enough to ask, as the device has no token yet. The token key is there
// only when the store gives one with the status.
HTTPResponse Router::pairStatus(const QString &requestID) const
{
    const auto state = m_parts.pairing->status(requestID);
    if (!state)
        return HTTPResponse::error(QStringLiteral("not_found"), tr("Pedido de conexão não encontrado."), 404);
    Json answer;
    answer["status"] = Pairing::statusName(state->status).toStdString();
    if (state->token)
        answer["token"] = state->token->toStdString();
    return HTTPResponse::json(answer);
}

// Describes one action for the deck. The hidden, off and extra keys are written only when true, so
// a reader must take a missing key as false; toggle is always written, and state only for the
// keep-awake action.
Json Router::actionInfo(const Action &action, bool hidden, bool off) const
{
    Json info;
    info["id"] = action.id.toStdString();
    info["label"] = action.label.toStdString();
    info["icon"] = encodeIcon(action.icon);
    info["color"] = action.color.toStdString();
    const bool isKeepAwake = action.kind.is(Action::Kind::Case::keepAwake);
    info["toggle"] = isKeepAwake;
    if (isKeepAwake)
        info["state"] = Json{{"active", m_parts.runner->keepAwake().isActive()}};
    if (const auto *power = action.kind.get<Action::Kind::Power>()) {
        // The confirmation texts go out with the action, so the deck has them before it asks for a
        // run. A raw value that fromRawValue() does not know gets no confirm key.
        if (const auto known = PowerAction::fromRawValue(power->value)) {
            const PowerAction::Confirmation c = known->confirmation();
            info["confirm"] = Json{{"title", c.title.toStdString()}, {"message", c.message.toStdString()}, {"button", c.button.toStdString()}};
        }
    }
    if (hidden)
        info["hidden"] = true;
    if (off)
        info["off"] = true;
    if (!ActionStore::isCoreOrCustom(action))
        info["extra"] = true;
    return info;
}

HTTPResponse Router::actionList() const
{
    // Taken once, before the loop, so that all actions in the list are judged by the same
    // snapshot.
    const DeckVisibility::Snapshot snapshot = m_parts.visibility->compute();
    Json list = Json::array();
    for (const Action &action : m_parts.actions->actions())
        list.push_back(actionInfo(action, snapshot.hiddenActions.contains(action.id), snapshot.offActions.contains(action.id)));
    Json body;
    body["revision"] = m_parts.actions->revision();
    body["actions"] = std::move(list);
    return HTTPResponse::json(body);
}

// Replies at once with 404 when the action is gone, and otherwise leaves the reply to the runner's
// callback.
void Router::run(const QString &actionID, Reply reply) const
{
    const auto action = m_parts.actions->action(actionID);
    if (!action) {
        reply(HTTPResponse::error(QStringLiteral("not_found"), tr("Esta ação não existe mais."), 404));
        return;
    }
    // The callback owns the reply and captures nothing else, neither the router nor the action, so
    // it works whether the runner calls it before run() returns or later. An empty result means
    // success: it holds the failure, if there was one.
    m_parts.runner->run(action->kind, [reply = std::move(reply)](ActionResult result) {
        if (!result) {
            reply(HTTPResponse::json(Json{{"ok", true}}));
        } else if (result->kind == ActionFailure::Kind::Unavailable) {
            reply(HTTPResponse::error(QStringLiteral("unavailable"), result->message, 503));
        } else {
            reply(HTTPResponse::error(QStringLiteral("action_failed"), result->message, 500));
        }
    });
}

// Lists the system monitor's widgets first, then those of the feeds. The feeds, groups, hidden and
// off keys are left out when there is nothing to tell, while options is always written.
HTTPResponse Router::widgetList() const
{
    const DeckVisibility::Snapshot snapshot = m_parts.visibility->compute();
    // Without a monitor the list starts empty and only feed widgets are offered.
    QStringList widgets = m_parts.monitor ? m_parts.monitor->kinds() : QStringList();
    widgets += m_parts.feeds->widgetIDs();
    Json body;
    body["interval"] = kStatsInterval;
    body["widgets"] = jsonArray(widgets);
    if (!m_parts.feeds->sources().isEmpty()) {
        Json feeds = Json::array();
        for (const FeedInfo &info : m_parts.feeds->infos())
            feeds.push_back(info.toJson());
        body["feeds"] = std::move(feeds);
    }
    if (const QList<FeedGroup> groups = m_parts.feeds->groups(); !groups.isEmpty()) {
        Json list = Json::array();
        for (const FeedGroup &group : groups)
            list.push_back(toStoredJson(group));
        body["groups"] = std::move(list);
    }
    if (!snapshot.hiddenWidgets.isEmpty())
        body["hidden"] = jsonArray(snapshot.hiddenWidgets);
    if (!snapshot.offWidgets.isEmpty())
        body["off"] = jsonArray(snapshot.offWidgets);
    body["options"] = widgetOptionsJson(m_parts.visibility->widgetOptions());
    return HTTPResponse::json(body);
}

// Takes the token from the Bearer header only; a token in the query does not count here. The token
// is checked before the size and the content, so an unknown sender learns nothing about either.
HTTPResponse Router::postFeed(const HTTPRequest &request) const
{
    const auto auth = request.header(QStringLiteral("authorization"));
    if (!auth || !auth->startsWith(kBearer) || !m_parts.feeds->authorize(auth->mid(kBearer.size())))
        return unauthorizedFeed();
    if (request.body.size() > kMaxFeedBytes)
        return HTTPResponse::error(QStringLiteral("too_large"), tr("Dados grandes demais."), 413);
    switch (m_parts.feeds->apply(request.body)) {
    case FeedStore::PostResult::Accepted:
        return HTTPResponse::noContent();
    case FeedStore::PostResult::Rejected:
        return HTTPResponse::error(QStringLiteral("bad_request"), tr("Dados inválidos."), 400);
    case FeedStore::PostResult::TooManySources:
        break;
    }
    return HTTPResponse::error(QStringLiteral("rate_limited"), tr("Fontes demais. Remova alguma no Mac."), 429);
}

// Gives only the headers and the device's id; no event is written here. The id in
// eventStreamDeviceID is what sets this response apart from an ordinary one with an empty body.
HTTPResponse Router::eventStream(const QString &deviceID) const
{
    HTTPResponse response;
    response.status = 200;
    response.headers = {
        {QStringLiteral("Content-Type"), QStringLiteral("text/event-stream; charset=utf-8")},
        {QStringLiteral("Cache-Control"), QStringLiteral("no-store")},
    };
    response.eventStreamDeviceID = deviceID;
    return response;
}

HTTPResponse Router::readLayout(const QString &deviceID) const
{
    const auto bytes = m_parts.layouts->layout(deviceID);
    if (!bytes)
        return HTTPResponse::error(QStringLiteral("not_found"), tr("Este aparelho ainda não tem um deck salvo."), 404);
    HTTPResponse response;
    response.headers = HTTPResponse::jsonHeaders();
    // The stored bytes go out as they are, without being parsed again.
    response.body = *bytes;
    return response;
}

// Parses the body only to check it: a JSON array or number is refused with 400 like broken JSON.
// What goes to the store is the original bytes, so keys this code knows nothing about are not
// dropped on the way.
HTTPResponse Router::writeLayout(const HTTPRequest &request, const QString &deviceID) const
{
    const auto body = parseJson(request.body);
    if (!body || !body->is_object())
        return HTTPResponse::error(QStringLiteral("bad_request"), tr("Deck inválido."), 400);
    // A failed save is a 503, not a 400: the deck was valid and the same request may work later.
    if (!m_parts.layouts->save(request.body, deviceID))
        return HTTPResponse::error(QStringLiteral("unavailable"), tr("Não deu para salvar o deck agora. Tente de novo."), 503);
    return HTTPResponse::noContent();
}

// Serves a file of the web root without a token, as a browser needs the page before it can pair.
// Every failure gives the same 404, whether the method is wrong, the root is unset or the file
// cannot be read.
HTTPResponse Router::staticFile(const HTTPRequest &request) const
{
    if (request.method != QLatin1String("GET") || !m_parts.webRoot)
        return fileNotFound();
    const QString name = request.path == QLatin1String("/") ? QStringLiteral("index.html") : request.path.mid(1);
    if (name.contains(QChar(u'\0')))
        return fileNotFound();
    const QString root = QDir::cleanPath(*m_parts.webRoot);
    // cleanPath() resolves ".." in the text of the path, so the check below sees where the name
    // really leads. With root "/srv/web", the name "../x" becomes "/srv/x" and is refused.
    const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + name);
    // The slash after root matters: without it, "/srv/web2/x" would pass as being under
    // "/srv/web".
    if (!candidate.startsWith(root + QLatin1Char('/')))
        return fileNotFound();
    const QFileInfo info(candidate);
    if (!info.isFile())
        return fileNotFound();
    QFile file(candidate);
    if (!file.open(QIODevice::ReadOnly))
        return fileNotFound();
    HTTPResponse response;
    response.headers = {
        {QStringLiteral("Content-Type"), contentType(candidate)},
        {QStringLiteral("Cache-Control"),
         name.startsWith(QLatin1String("icons/")) ? QStringLiteral("max-age=604800") : QStringLiteral("no-cache")},
    };
    response.body = file.readAll();
    // readAll() has no way to report an error and returns what it got, so the file's error is
    // checked afterwards to keep a partly read file from going out as whole.
    if (file.error() != QFileDevice::NoError)
        return fileNotFound();
    return response;
}

// Goes by the text after the last dot, in lower case: "app.min.js" counts as js and "LOGO.PNG" as
// png. An unknown or missing extension gets the general binary type.
QString Router::contentType(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("html"))
        return QStringLiteral("text/html; charset=utf-8");
    if (extension == QLatin1String("css"))
        return QStringLiteral("text/css; charset=utf-8");
    if (extension == QLatin1String("js"))
        return QStringLiteral("application/javascript; charset=utf-8");
    if (extension == QLatin1String("json") || extension == QLatin1String("webmanifest"))
        return QStringLiteral("application/json; charset=utf-8");
    if (extension == QLatin1String("svg"))
        return QStringLiteral("image/svg+xml");
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("ico"))
        return QStringLiteral("image/x-icon");
    if (extension == QLatin1String("woff2"))
        return QStringLiteral("font/woff2");
    if (extension == QLatin1String("txt"))
        return QStringLiteral("text/plain; charset=utf-8");
    return QStringLiteral("application/octet-stream");
}

} // namespace brimtile
