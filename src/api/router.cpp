/*
 * Answers the HTTP requests of decks and feed senders. handle() first refuses peers, origins and
 * hosts that are not local, then sends paths under /api/ to api() and the others to staticFile().
 * api() takes the first row of the route table that fits the method and path, and checks the
 * device token where the row asks for one. Handlers return a response or an Error, which
 * answered() turns into a reply at once; run() instead keeps the reply until the action has
 * finished. The stores and services behind the handlers all come in through Parts.
 */
#include "api/router.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include "actions/actionrunner.h"
#include "actions/actionstore.h"
#include "actions/layoutstore.h"
#include "base/translations.h"
#include "feeds/feedstore.h"
#include "feeds/feedtext.h"
#include "feeds/systemmonitor.h"
#include "deck/deckvisibility.h"
#include "pairing/pairing.h"

namespace brimtile {

namespace {

// A message for the deck, in the user's language (the Portuguese text is its key).
QString tr(const char *portuguese)
{
    return Translations::localized(QString::fromUtf8(portuguese));
}

// The trailing space belongs to the prefix, so cutting its 7 characters from "Bearer abc" leaves
// "abc". The comparison with it is case-sensitive.
const QString kBearer = QStringLiteral("Bearer ");

Error unauthorizedDevice()
{
    return {Error::Kind::Unauthorized, tr("Este aparelho não está conectado a este Mac.")};
}

Error unauthorizedFeed()
{
    return {Error::Kind::Unauthorized, tr("Este envio não está conectado a este Mac.")};
}

// One answer for each way a pairing request can be malformed, so the sender is not told which
// field was at fault.
Error badPairing()
{
    return {Error::Kind::Invalid, tr("Pedido de conexão inválido.")};
}

Error fileNotFound()
{
    return {Error::Kind::NotFound, tr("Arquivo não encontrado.")};
}

HTTPResponse answered(const Result<HTTPResponse> &answer)
{
    return answer ? *answer : Router::errorResponse(answer.error());
}

// Counts what a reader sees as characters, not UTF-16 units: an "e" followed by a combining accent
// is 1 here but 2 in size(). toNextBoundary() gives -1 at the end, and at once for an empty text,
// which therefore counts 0.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

Router::Router(Parts parts)
    : m_parts(std::move(parts))
    , m_routes(makeRoutes())
{
}

// The third value of a row tells whether api() must find a paired device first. Pairing and info
// go without, since a new device has no token yet, and the feed row does too because postFeed()
// checks a token of another kind. The handlers get the router as an argument and capture nothing,
// so the table holds no pointer to it.
std::vector<Router::Route> Router::makeRoutes()
{
    return {
        {QLatin1String("GET"), QLatin1String("/api/v1/info"), false,
         [](const Router &r, const Call &, Reply reply) { reply(answered(r.info())); }},
        {QLatin1String("POST"), QLatin1String("/api/v1/pair"), false,
         [](const Router &r, const Call &c, Reply reply) { reply(answered(r.pair(c.request, c.address))); }},
        {QLatin1String("GET"), QLatin1String("/api/v1/pair/*"), false,
         [](const Router &r, const Call &c, Reply reply) { reply(answered(r.pairStatus(c.part))); }},
        {QLatin1String("DELETE"), QLatin1String("/api/v1/pair"), true,
         [](const Router &r, const Call &c, Reply reply) { reply(answered(r.unpair(c.device))); }},
        {QLatin1String("GET"), QLatin1String("/api/v1/actions"), true,
         [](const Router &r, const Call &, Reply reply) { reply(answered(r.actionList())); }},
        {QLatin1String("POST"), QLatin1String("/api/v1/actions/*/run"), true,
         [](const Router &r, const Call &c, Reply reply) { r.run(c.part, std::move(reply)); }},
        {QLatin1String("GET"), QLatin1String("/api/v1/widgets"), true,
         [](const Router &r, const Call &, Reply reply) { reply(answered(r.widgetList())); }},
        {QLatin1String("POST"), QLatin1String("/api/v1/feed"), false,
         [](const Router &r, const Call &c, Reply reply) { reply(answered(r.postFeed(c.request))); }},
        {QLatin1String("GET"), QLatin1String("/api/v1/events"), true,
         [](const Router &r, const Call &c, Reply reply) { reply(answered(r.eventStream(c.device))); }},
        {QLatin1String("GET"), QLatin1String("/api/v1/layout"), true,
         [](const Router &r, const Call &c, Reply reply) { reply(answered(r.readLayout(c.device))); }},
        {QLatin1String("PUT"), QLatin1String("/api/v1/layout"), true,
         [](const Router &r, const Call &c, Reply reply) { reply(answered(r.writeLayout(c.request, c.device))); }},
    };
}

std::optional<QString> Router::match(QLatin1String pattern, const QString &path)
{
    const qsizetype star = pattern.indexOf(QLatin1Char('*'));
    if (star < 0) {
        if (path == pattern)
            return QString();
        return std::nullopt;
    }
    const QLatin1String prefix = pattern.left(star);
    const QLatin1String suffix = pattern.mid(star + 1);
    if (!path.startsWith(prefix) || !path.endsWith(suffix))
        return std::nullopt;
    // The prefix and the suffix may share a "/": the part is then empty.
    return path.mid(prefix.size(), std::max<qsizetype>(0, path.size() - prefix.size() - suffix.size()));
}

// Each kind has a status and a default code. An Error with its own code keeps the status and
// replaces just the code: an outdated pairing secret is still a 401, but says "invalid_secret".
HTTPResponse Router::errorResponse(const Error &error)
{
    struct Form {
        int status;
        const char *code;
    };
    const Form form = [&error]() -> Form {
        switch (error.kind) {
        case Error::Kind::Invalid: return {400, "bad_request"};
        case Error::Kind::Unauthorized: return {401, "unauthorized"};
        case Error::Kind::Forbidden: return {403, "forbidden_origin"};
        case Error::Kind::NotFound: return {404, "not_found"};
        case Error::Kind::TooLarge: return {413, "too_large"};
        case Error::Kind::RateLimited: return {429, "rate_limited"};
        case Error::Kind::Failed: return {500, "action_failed"};
        // Both kinds leave the switch for the 503 below. Without a default label, compilers can
        // warn when a new kind is not handled here.
        case Error::Kind::Unavailable:
        case Error::Kind::Io: break;
        }
        return {503, "unavailable"};
    }();
    return HTTPResponse::error(error.code.isEmpty() ? QString::fromLatin1(form.code) : error.code, error.message,
                               form.status);
}

void Router::handle(const HTTPRequest &request, const std::optional<LocalNetwork::Host> &peer, Reply reply) const
{
    // A missing peer skips this check, and api() then gets "local" as the address.
    if (peer && !LocalNetwork::isLocal(*peer)) {
        reply(LocalNetwork::refusal());
        return;
    }
    const HTTPResponse foreignOrigin = errorResponse(
        {Error::Kind::Forbidden, tr("Abra o deck pelo endereço que o Brimtile mostra no Mac, com .local ou o número.")});
    // A request without an Origin header passes on to the Host check, as browsers leave the header
    // out of ordinary same-origin GETs.
    if (const auto origin = request.header(QStringLiteral("origin")); origin && !LocalNetwork::isLocalOrigin(*origin)) {
        reply(foreignOrigin);
        return;
    }
    // The Host header names the address the page was opened under, so it can be judged even when
    // there is no Origin. A request with neither header goes on.
    if (const auto host = request.header(QStringLiteral("host"));
        host && !LocalNetwork::isLocalHost(LocalNetwork::hostPart(*host))) {
        reply(foreignOrigin);
        return;
    }
    // This comes after the checks above, so a preflight from a foreign origin gets the 403 and not
    // the empty answer.
    if (request.method == QLatin1String("OPTIONS")) {
        reply(HTTPResponse::noContent());
        return;
    }
    if (request.path.startsWith(QLatin1String("/api/"))) {
        api(request, peer ? peer->text() : QStringLiteral("local"), std::move(reply));
        return;
    }
    reply(answered(staticFile(request)));
}

// The Authorization header wins over the "token" query parameter, which serves clients that cannot
// set headers, such as a browser's EventSource. The query is read only when there is no Bearer
// header: a wrong Bearer token is not given a second chance there.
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

void Router::api(const HTTPRequest &request, const QString &address, Reply reply) const
{
    for (const Route &route : m_routes) {
        // A known path with another method falls through the whole table and ends as a 404, not a
        // 405.
        if (request.method != route.method)
            continue;
        const auto part = match(route.pattern, request.path);
        if (!part)
            continue;
        Call call{request, address, *part, {}};
        // The check comes once the route is known, so an unknown address answers 404 even without
        // a token. A failed check ends the search.
        if (route.needsDevice) {
            const auto device = authorizedDevice(request);
            if (!device) {
                reply(errorResponse(unauthorizedDevice()));
                return;
            }
            // Handlers take the device from here and not from the request's body or path, so they
            // act on the device that the token belongs to.
            call.device = *device;
        }
        route.answer(*this, call, std::move(reply));
        return;
    }
    reply(errorResponse({Error::Kind::NotFound, tr("Endereço desconhecido.")}));
}

Router::Answer Router::info() const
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

Router::Answer Router::pair(const HTTPRequest &request, const QString &address) const
{
    const auto body = parseJson(request.body);
    if (!body)
        return badPairing();
    JsonReader reader(*body);
    const QString deviceID = reader.required<QString>("deviceId");
    const QString deviceName = reader.required<QString>("deviceName");
    const QString platform = reader.required<QString>("platform");
    const std::optional<QString> secret = reader.optional<QString>("secret");
    // Asked after all the fields are read and before any is used, so one test covers a missing or
    // ill-typed value in each.
    if (!reader.ok())
        return badPairing();
    // The ID may have 1 to 100 visible characters. The name is refused when cleanFeedText() gives
    // nothing, and it is the cleaned name that goes on to the pairing.
    const qsizetype idLength = graphemeCount(deviceID);
    const std::optional<QString> name = cleanFeedText(deviceName);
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
    // The 202 tells the device to go on asking: requestId is what GET /api/v1/pair/<id> takes. The
    // 120 is written here, not read from the outcome, so it has to be kept in step with Pairing by
    // hand.
    case Pairing::Outcome::Kind::Pending:
        answer["status"] = "pending";
        answer["requestId"] = outcome.value.toStdString();
        answer["expiresIn"] = 120;
        return HTTPResponse::json(answer, 202);
    case Pairing::Outcome::Kind::InvalidSecret:
        return Error{Error::Kind::Unauthorized, tr("Este código já foi usado ou venceu. Abra um novo no Mac."),
                     QStringLiteral("invalid_secret")};
    // Leaves the switch for the 429 at the end, which also gives the function a return value on
    // each path.
    case Pairing::Outcome::Kind::RateLimited:
        break;
    }
    return Error{Error::Kind::RateLimited, tr("Pedidos demais. Espere um minuto.")};
}

Router::Answer Router::pairStatus(const QString &requestID) const
{
    const auto state = m_parts.pairing->status(requestID);
    if (!state)
        return Error{Error::Kind::NotFound, tr("Pedido de conexão não encontrado.")};
    Json answer;
    answer["status"] = Pairing::statusName(state->status).toStdString();
    // Present only when the pairing state carries a token; until then the device sees the status
    // alone.
    if (state->token)
        answer["token"] = state->token->toStdString();
    return HTTPResponse::json(answer);
}

Router::Answer Router::unpair(const QString &deviceID) const
{
    // The ID comes from the caller's own token, so a device can disconnect itself but not another
    // one. The answer is 204 whatever remove() found.
    m_parts.pairing->remove(deviceID);
    return HTTPResponse::noContent();
}

Json Router::actionInfo(const Action &action, bool hidden, bool off) const
{
    Json info;
    info["id"] = action.id.toStdString();
    info["label"] = action.label.toStdString();
    info["icon"] = encodeIcon(action.icon);
    info["color"] = action.color.toStdString();
    const bool isKeepAwake = action.kind.is(Action::Kind::Case::keepAwake);
    info["toggle"] = isKeepAwake;
    // The state goes only with the one kind of action that is a toggle, so the deck can show it as
    // on or off.
    if (isKeepAwake)
        info["state"] = Json{{"active", m_parts.keepAwake->isActive()}};
    if (const auto *power = action.kind.get<Action::Kind::Power>()) {
        // A stored power value that PowerAction does not know gets no confirmation text, and the
        // action is still listed.
        if (const auto known = PowerAction::fromRawValue(power->value)) {
            const PowerAction::Confirmation c = known->confirmation();
            info["confirm"] = Json{{"title", c.title.toStdString()}, {"message", c.message.toStdString()}, {"button", c.button.toStdString()}};
        }
    }
    // The three flags below are written only when true: a reader must take a missing key as false.
    if (hidden)
        info["hidden"] = true;
    if (off)
        info["off"] = true;
    if (!ActionStore::isCoreOrCustom(action))
        info["extra"] = true;
    return info;
}

Router::Answer Router::actionList() const
{
    // Computed once for the whole list, so that the flags of all actions come from the same state.
    const DeckVisibility::Snapshot snapshot = m_parts.visibility->compute();
    Json list = Json::array();
    for (const Action &action : m_parts.actions->actions())
        list.push_back(actionInfo(action, snapshot.hiddenActions.contains(action.id), snapshot.offActions.contains(action.id)));
    Json body;
    body["revision"] = m_parts.actions->revision();
    body["actions"] = std::move(list);
    return HTTPResponse::json(body);
}

void Router::run(const QString &actionID, Reply reply) const
{
    const auto action = m_parts.actions->action(actionID);
    if (!action) {
        reply(errorResponse({Error::Kind::NotFound, tr("Esta ação não existe mais.")}));
        return;
    }
    // The reply moves into the callback and nothing is answered here: the request stays open until
    // the runner reports. An empty result means success.
    m_parts.runner->run(action->kind, [reply = std::move(reply)](ActionResult result) {
        if (!result) {
            reply(HTTPResponse::json(Json{{"ok", true}}));
        } else {
            // An action that cannot be done at present gives 503, any other failure 500. Both
            // carry the action's own message for the deck to show.
            const bool unavailable = result->kind == ActionFailure::Kind::Unavailable;
            reply(errorResponse({unavailable ? Error::Kind::Unavailable : Error::Kind::Failed, result->message}));
        }
    });
}

Router::Answer Router::widgetList() const
{
    const DeckVisibility::Snapshot snapshot = m_parts.visibility->compute();
    // The monitor may be absent; the list then holds just the widgets of the feeds, which
    // otherwise follow the monitor's kinds.
    QStringList widgets = m_parts.monitor ? m_parts.monitor->kinds() : QStringList();
    widgets += m_parts.feeds->widgetIDs();
    Json body;
    body["interval"] = kStatsInterval;
    body["widgets"] = jsonArray(widgets);
    // Feeds, groups, hidden and off are left out when there is nothing to list, while widgets and
    // options are always written, even when empty.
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

Router::Answer Router::postFeed(const HTTPRequest &request) const
{
    // The feed token is accepted from the header alone, with no query parameter as for devices. It
    // is checked before the size and the content, so an unknown sender gets 401 whatever it posts.
    const auto auth = request.header(QStringLiteral("authorization"));
    if (!auth || !auth->startsWith(kBearer) || !m_parts.feeds->authorize(auth->mid(kBearer.size())))
        return unauthorizedFeed();
    // A body of exactly kMaxFeedBytes still passes.
    if (request.body.size() > kMaxFeedBytes)
        return Error{Error::Kind::TooLarge, tr("Dados grandes demais.")};
    switch (m_parts.feeds->apply(request.body)) {
    case FeedStore::PostResult::Accepted:
        return HTTPResponse::noContent();
    case FeedStore::PostResult::Rejected:
        return Error{Error::Kind::Invalid, tr("Dados inválidos.")};
    // Leaves the switch for the 429 below, which asks the user to remove a source; the Invalid
    // above is for the data itself.
    case FeedStore::PostResult::TooManySources:
        break;
    }
    return Error{Error::Kind::RateLimited, tr("Fontes demais. Remova alguma no Mac.")};
}

Router::Answer Router::eventStream(const QString &deviceID) const
{
    HTTPResponse response;
    response.status = 200;
    response.headers = {
        {QStringLiteral("Content-Type"), QStringLiteral("text/event-stream; charset=utf-8")},
        {QStringLiteral("Cache-Control"), QStringLiteral("no-store")},
    };
    // The response has headers but no body: the device ID set here travels with it and tells whose
    // event stream it opens.
    response.eventStreamDeviceID = deviceID;
    return response;
}

Router::Answer Router::readLayout(const QString &deviceID) const
{
    const auto bytes = m_parts.layouts->layout(deviceID);
    if (!bytes)
        return Error{Error::Kind::NotFound, tr("Este aparelho ainda não tem um deck salvo.")};
    HTTPResponse response;
    response.headers = HTTPResponse::jsonHeaders();
    // The saved bytes go out as they are, without being parsed again.
    response.body = *bytes;
    return response;
}

Router::Answer Router::writeLayout(const HTTPRequest &request, const QString &deviceID) const
{
    // Parsed only to make sure that it is a JSON object: "[]" or "3" is refused. What is saved are
    // the bytes as received, so key order, spacing and keys unknown here survive until the deck
    // reads them back.
    const auto body = parseJson(request.body);
    if (!body || !body->is_object())
        return Error{Error::Kind::Invalid, tr("Deck inválido.")};
    if (!m_parts.layouts->save(request.body, deviceID))
        return Error{Error::Kind::Unavailable, tr("Não deu para salvar o deck agora. Tente de novo.")};
    return HTTPResponse::noContent();
}

Router::Answer Router::staticFile(const HTTPRequest &request) const
{
    // Without a web root there are no pages to serve. A method other than GET, HEAD included, is
    // answered as a missing file.
    if (request.method != QLatin1String("GET") || !m_parts.webRoot)
        return fileNotFound();
    const QString name = request.path == QLatin1String("/") ? QStringLiteral("index.html") : request.path.mid(1);
    // C file functions end a path at a NUL, so the name checked below could differ from the one
    // opened.
    if (name.contains(QChar(u'\0')))
        return fileNotFound();
    const QString root = QDir::cleanPath(*m_parts.webRoot);
    // Cleaning resolves ".." before the comparison. The slash after the root matters: with the
    // root "/srv/web", the name "../web2/a" becomes "/srv/web2/a", which starts with "/srv/web"
    // but not with "/srv/web/".
    const QString candidate = QDir::cleanPath(root + QLatin1Char('/') + name);
    if (!candidate.startsWith(root + QLatin1Char('/')))
        return fileNotFound();
    // Directories fail this test too, so "/icons/" is a 404 and not a listing.
    const QFileInfo info(candidate);
    if (!info.isFile())
        return fileNotFound();
    QFile file(candidate);
    if (!file.open(QIODevice::ReadOnly))
        return fileNotFound();
    HTTPResponse response;
    // Files requested under icons/ may be kept for 604800 s, which is 7 days, so a changed icon
    // can take that long to show under the same name. For the rest, no-cache makes the browser ask
    // again before using its copy.
    response.headers = {
        {QStringLiteral("Content-Type"), contentType(candidate)},
        {QStringLiteral("Cache-Control"),
         name.startsWith(QLatin1String("icons/")) ? QStringLiteral("max-age=604800") : QStringLiteral("no-cache")},
    };
    response.body = file.readAll();
    // readAll() has no way to report a failure, so the error is looked up afterwards; without this
    // a half-read file would go out as if complete.
    if (file.error() != QFileDevice::NoError)
        return fileNotFound();
    return response;
}

QString Router::contentType(const QString &path)
{
    // suffix() is the part after the last dot, so "app.min.js" counts as js, and lower-casing lets
    // "LOGO.PNG" match.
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
    // Also the answer for a name without an extension. Browsers usually download this type instead
    // of showing it, so a new kind of web file needs its own line above.
    return QStringLiteral("application/octet-stream");
}

} // namespace brimtile
