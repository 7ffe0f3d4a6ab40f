/*
 * Drives the server from outside, over HTTP and raw event streams, and checks the statuses,
 * bodies, headers and messages it gives, then looks into the core's stores or the files on disk to
 * see what the requests changed. Tests that need the server start a Deck of their own, so state
 * carries over between the requests of one test but not between tests. Retries of failed saves are
 * brought on by the deck's fake clock, while answers and stream events are waited for in real
 * time. The last tests cover the mapping of errors, an orderly quit and the translation of
 * messages.
 */
#include <map>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/filebookmark.h"
#include "api/apideck.h"
#include "base/translations.h"
#include "base/resources.h"
#include "base/tokens.h"
#include "base/storedfile.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::Deck;
using test::RawClient;

namespace {

// Gives "" when the answer has no "error" member or no JSON at all, so a success can be compared
// with the "" of its table row.
std::string errorCode(const Deck::Answer &a)
{
    return a.json.contains("error") ? a.json["error"].value("code", "") : "";
}

// The text is in Portuguese, the language of the message keys, unless a test has installed a
// translator.
std::string errorMessage(const Deck::Answer &a)
{
    return a.json.contains("error") ? a.json["error"].value("message", "") : "";
}

} // namespace

// Sends the rows one after another to a single deck, so an earlier row can influence a later one.
// Five rows POST to the pair route, as many requests as PairingRateLimit sees go through; a sixth
// here may be answered 429 instead of its own status.
TEST(Router, AnswersEachRouteAndRefusalExactly)
{
    Deck deck;
    const QString token = deck.pairDevice();
    const QByteArray auth = Deck::bearer(token);
    struct Case {
        const char *name;
        QByteArray method, target, body, headers;
        int status;
        const char *code;    // "" for a success
        const char *message; // "" to skip
    };
    // Some rows come in pairs that fix the order of the checks. Running an empty action id gives
    // 404 with a token but 401 without one, so the token is looked at before the action. A
    // lower-case "bearer" header is passed over and the token in the query still counts for a
    // device, while the feed route takes neither of the two.
    const Case cases[] = {
        {"info", "GET", "/api/v1/info", {}, {}, 200, "", ""},
        {"preflight without token", "OPTIONS", "/api/v1/actions", {}, {}, 204, "", ""},
        {"pair without slash", "GET", "/api/v1/pair", {}, {}, 404, "not_found", "Endereço desconhecido."},
        {"empty request id", "GET", "/api/v1/pair/", {}, {}, 404, "not_found", "Pedido de conexão não encontrado."},
        {"unknown request id", "GET", "/api/v1/pair/abc/def", {}, {}, 404, "not_found", "Pedido de conexão não encontrado."},
        {"actions slash", "GET", "/api/v1/actions/", {}, auth, 404, "not_found", "Endereço desconhecido."},
        {"run empty id", "POST", "/api/v1/actions/run", "", auth, 404, "not_found", "Esta ação não existe mais."},
        {"run empty id, no token", "POST", "/api/v1/actions/run", "", {}, 401, "unauthorized", "Este aparelho não está conectado a este Mac."},
        {"run unknown id", "POST", "/api/v1/actions/nope/run", "", auth, 404, "not_found", "Esta ação não existe mais."},
        {"other version", "GET", "/api/v2/info", {}, {}, 404, "not_found", "Endereço desconhecido."},
        {"route with other method", "POST", "/api/v1/info", "", {}, 404, "not_found", "Endereço desconhecido."},
        {"actions without token", "GET", "/api/v1/actions", {}, {}, 401, "unauthorized", "Este aparelho não está conectado a este Mac."},
        {"actions with wrong token", "GET", "/api/v1/actions", {}, Deck::bearer(QStringLiteral("wrong")), 401, "unauthorized", ""},
        {"lower-case bearer falls to query", "GET", "/api/v1/actions?token=" + token.toUtf8(), {},
         "Authorization: bearer nope\r\n", 200, "", ""},
        {"token in query", "GET", "/api/v1/widgets?token=" + token.toUtf8(), {}, {}, 200, "", ""},
        {"widgets without token", "GET", "/api/v1/widgets", {}, {}, 401, "unauthorized", ""},
        {"events without token", "GET", "/api/v1/events", {}, {}, 401, "unauthorized", ""},
        {"layout before any save", "GET", "/api/v1/layout", {}, auth, 404, "not_found", "Este aparelho ainda não tem um deck salvo."},
        {"layout array", "PUT", "/api/v1/layout", "[]", auth, 400, "bad_request", "Deck inválido."},
        {"layout bare value", "PUT", "/api/v1/layout", "3", auth, 400, "bad_request", "Deck inválido."},
        {"layout empty body", "PUT", "/api/v1/layout", "", auth, 400, "bad_request", "Deck inválido."},
        {"feed lower-case bearer", "POST", "/api/v1/feed", "{}", "Authorization: bearer x\r\n", 401, "unauthorized", "Este envio não está conectado a este Mac."},
        {"feed token in query only", "POST", "/api/v1/feed?token=x", "{}", {}, 401, "unauthorized", "Este envio não está conectado a este Mac."},
        {"pair body not JSON", "POST", "/api/v1/pair", "{", {}, 400, "bad_request", "Pedido de conexão inválido."},
        {"pair name of spaces", "POST", "/api/v1/pair", R"({"deviceId":"a","deviceName":"   ","platform":"ios"})", {}, 400, "bad_request", ""},
        {"pair platform with capitals", "POST", "/api/v1/pair", R"({"deviceId":"a","deviceName":"x","platform":"iOS"})", {}, 400, "bad_request", ""},
        {"pair id too long", "POST", "/api/v1/pair", "{\"deviceId\":\"" + QByteArray(101, 'a') + "\",\"deviceName\":\"x\",\"platform\":\"web\"}", {}, 400, "bad_request", ""},
        {"pair wrong code", "POST", "/api/v1/pair", R"({"deviceId":"a","deviceName":"x","platform":"web","secret":"guess"})", {}, 401, "invalid_secret", "Este código já foi usado ou venceu. Abra um novo no Mac."},
        {"index at root", "GET", "/", {}, {}, 200, "", ""},
        {"static file post", "POST", "/index.html", "", {}, 404, "not_found", "Arquivo não encontrado."},
        {"folder path", "GET", "/icons/", {}, {}, 404, "not_found", "Arquivo não encontrado."},
        {"climbing out", "GET", "/../secret.txt", {}, {}, 404, "not_found", "Arquivo não encontrado."},
        {"climbing out, encoded", "GET", "/%2e%2e/secret.txt", {}, {}, 404, "not_found", "Arquivo não encontrado."},
        {"climbing out, encoded slash", "GET", "/icons%2f..%2f..%2fsecret.txt", {}, {}, 404, "not_found", "Arquivo não encontrado."},
        {"missing file", "GET", "/nothing.js", {}, {}, 404, "not_found", "Arquivo não encontrado."},
        {"foreign origin", "GET", "/api/v1/info", {}, "Origin: https://evil.example.com\r\n", 403, "forbidden_origin",
         "Abra o deck pelo endereço que o Brimtile mostra no Mac, com .local ou o número."},
        {"null origin", "GET", "/api/v1/info", {}, "Origin: null\r\n", 403, "forbidden_origin", ""},
        {"file origin", "GET", "/api/v1/info", {}, "Origin: file://\r\n", 403, "forbidden_origin", ""},
        {"local origin", "GET", "/api/v1/info", {}, "Origin: http://mesa.local:7272\r\n", 200, "", ""},
    };
    for (const Case &c : cases) {
        const auto a = deck.request(c.method, c.target, c.body, c.headers);
        // Head and body are printed on a failure, since the row's name alone does not tell which
        // other route or check gave the answer.
        EXPECT_EQ(a.status, c.status) << c.name << "\n" << a.head.toStdString() << "\n" << a.body.toStdString();
        EXPECT_EQ(errorCode(a), c.code) << c.name;
        // Looks at the first character: an empty message leaves the text of that row unchecked,
        // though its status and code still are.
        if (*c.message) {
            EXPECT_EQ(errorMessage(a), c.message) << c.name;
        }
        // Refusals and static files need this header as well: without it a browser keeps a page of
        // another origin from reading the answer, and the deck could not show the error's text.
        EXPECT_TRUE(a.head.contains("Access-Control-Allow-Origin")) << c.name;
    }
}

// The requests all come from the loopback address, so the Host header alone makes the difference.
// A private address, a .local name with its final dot, localhost and the IPv6 loopback in brackets
// pass, with or without a port; public names and a public address get 403.
TEST(Router, HostHeaderGuard)
{
    Deck deck;
    struct Case {
        QByteArray host;
        int status;
    } cases[] = {
        {"192.168.1.5:7272", 200}, {"mesa.local.", 200}, {"localhost", 200}, {"[::1]:7272", 200},
        {"deck.example.com", 403}, {"evil.com:7272", 403}, {"8.8.8.8", 403},
    };
    for (const auto &c : cases) {
        // Composed by hand because request() would add a Host line of its own.
        const auto a = deck.exchange("GET /api/v1/info HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n");
        EXPECT_EQ(a.status, c.status) << c.host.toStdString();
        if (c.status == 403) {
            EXPECT_EQ(errorCode(a), "forbidden_origin");
        }
    }
    // A local peer without Origin and Host is served.
    EXPECT_EQ(deck.exchange("GET /api/v1/info HTTP/1.1\r\n\r\n").status, 200);
}

TEST(Router, InfoBody)
{
    Deck deck;
    const auto a = deck.request("GET", "/api/v1/info");
    // Compared as bytes, so the order of the keys and the lack of spaces count too. The id, name,
    // system and version are the ones Deck::build() sets; a change there has to be repeated here.
    EXPECT_EQ(a.body, QByteArray(R"({"app":"brimtile","proto":1,"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"Mesa","os":"linux","version":"1.2.3"})"));
    EXPECT_TRUE(a.head.contains("Content-Type: application/json; charset=utf-8"));
    EXPECT_TRUE(a.head.contains("Cache-Control: no-store"));
}

// The page itself is marked no-cache, so a browser asks again before reusing it and a new version
// shows at once. Icons may be kept without asking for 604800 seconds, which is 7 x 24 x 3600, or
// one week.
TEST(Router, StaticFilesTypesAndCaching)
{
    Deck deck;
    const auto index = deck.request("GET", "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, QByteArray("<!doctype html><title>deck</title>"));
    EXPECT_TRUE(index.head.contains("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(index.head.contains("Cache-Control: no-cache"));
    const auto icon = deck.request("GET", "/icons/material/bolt.svg");
    EXPECT_TRUE(icon.head.contains("Content-Type: image/svg+xml"));
    EXPECT_TRUE(icon.head.contains("Cache-Control: max-age=604800"));

    // The type follows from the end of the name alone, so none of these files has to exist.
    // Capitals do not matter (b.HTML is still HTML), but the match is exact otherwise: old.htm and
    // a name without an extension fall back to application/octet-stream.
    const std::pair<const char *, const char *> types[] = {
        {"a/b.HTML", "text/html; charset=utf-8"},     {"x.css", "text/css; charset=utf-8"},
        {"x.js", "application/javascript; charset=utf-8"}, {"m.webmanifest", "application/json; charset=utf-8"},
        {"d.json", "application/json; charset=utf-8"}, {"i.png", "image/png"},
        {"f.ico", "image/x-icon"},                      {"old.htm", "application/octet-stream"},
        {"fonts/inter.woff2", "font/woff2"},            {"fonts/OFL.txt", "text/plain; charset=utf-8"},
        {"noext", "application/octet-stream"},
    };
    for (const auto &[path, type] : types)
        EXPECT_EQ(Router::contentType(QString::fromLatin1(path)), QString::fromUtf8(type)) << path;
}

// Follows one request through its whole life: asked for (202), pending, approved on the computer,
// collected with its token, gone. The token is then used and given back, after which it opens
// nothing.
TEST(Router, PairingByRequestApprovedThenCollectedOnce)
{
    Deck deck;
    const auto asked = deck.request("POST", "/api/v1/pair", R"({"deviceId":"tab-9","deviceName":"  Tablet da sala  ","platform":"android"})");
    ASSERT_EQ(asked.status, 202) << asked.body.toStdString();
    EXPECT_EQ(asked.json["status"], "pending");
    EXPECT_EQ(asked.json["expiresIn"], 120);
    const QString requestId = QString::fromStdString(asked.json["requestId"].get<std::string>());
    EXPECT_EQ(requestId.size(), 22);
    // Has to stop the test when it fails, because first() below needs a list that is not empty.
    ASSERT_EQ(deck.core->pairing().pendingRequests().size(), 1);
    // The name was posted with two spaces at each end, and they are trimmed before it is shown for
    // approval.
    EXPECT_EQ(deck.core->pairing().pendingRequests().first().deviceName, QStringLiteral("Tablet da sala"));
    EXPECT_EQ(deck.core->pairing().pendingRequests().first().address, QStringLiteral("127.0.0.1"));

    const auto waiting = deck.request("GET", "/api/v1/pair/" + requestId.toUtf8());
    EXPECT_EQ(waiting.body, QByteArray(R"({"status":"pending"})"));

    // Approval has no route of its own here: the test calls the core directly, in place of the
    // person at the computer.
    deck.core->pairing().approve(requestId);
    const auto approved = deck.request("GET", "/api/v1/pair/" + requestId.toUtf8());
    ASSERT_EQ(approved.status, 200);
    EXPECT_EQ(approved.json["status"], "approved");
    const QString token = QString::fromStdString(approved.json["token"].get<std::string>());
    EXPECT_EQ(token.size(), 43);
    // The token is handed out once. A second read of the same approved request finds nothing, so a
    // device has to keep the token from the first answer.
    EXPECT_EQ(deck.request("GET", "/api/v1/pair/" + requestId.toUtf8()).status, 404);

    EXPECT_EQ(deck.request("GET", "/api/v1/actions", {}, Deck::bearer(token)).status, 200);
    // The request names no device: the token in its header tells which pairing to end, so the same
    // token is refused right after.
    EXPECT_EQ(deck.request("DELETE", "/api/v1/pair", {}, Deck::bearer(token)).status, 204);
    EXPECT_EQ(deck.request("GET", "/api/v1/actions", {}, Deck::bearer(token)).status, 401);
}

// A valid code pairs at once, with 200 and a token instead of 202 and a wait for approval.
TEST(Router, PairingByOneTimeCodeOnceAndNameCut)
{
    Deck deck;
    const QString code = deck.core->pairing().renewSecret().value;
    // One character over the limit. Each é takes two bytes in UTF-8, so the name is 61 characters
    // but 122 bytes; a limit counted in bytes would cut it after 30 of them instead of 60.
    const QByteArray longName = QString(61, QChar(u'é')).toUtf8();
    const auto paired = deck.request("POST", "/api/v1/pair",
                                     "{\"deviceId\":\"p1\",\"deviceName\":\"" + longName + "\",\"platform\":\"web\",\"secret\":\"" + code.toUtf8() + "\"}");
    ASSERT_EQ(paired.status, 200) << paired.body.toStdString();
    EXPECT_EQ(paired.json["status"], "approved");
    ASSERT_EQ(deck.core->pairing().devices().size(), 1);
    EXPECT_EQ(deck.core->pairing().devices().first().name, QString(60, QChar(u'é')));
    // Another device id with the same code: the first use spent the code itself, not just its use
    // by p1.
    const auto again = deck.request("POST", "/api/v1/pair",
                                    "{\"deviceId\":\"p2\",\"deviceName\":\"x\",\"platform\":\"web\",\"secret\":\"" + code.toUtf8() + "\"}");
    EXPECT_EQ(again.status, 401);
    EXPECT_EQ(errorCode(again), "invalid_secret");
}

// Of seven requests in a row five go through and two are refused. The fake clock is not moved
// between them, and the test counts the refusals without saying which requests they fall on.
TEST(Router, PairingRateLimit)
{
    Deck deck;
    int limited = 0;
    for (int i = 0; i < 7; ++i) {
        const auto a = deck.request("POST", "/api/v1/pair", R"({"deviceId":"a","deviceName":"x","platform":"web"})");
        if (a.status == 429) {
            ++limited;
            EXPECT_EQ(errorMessage(a), "Pedidos demais. Espere um minuto.");
        }
    }
    EXPECT_EQ(limited, 2);
}

// Starts without a stored actions.json, so the list holds the built-in actions, and three of them
// stand for the three shapes an entry can take: a toggle with state, an action to confirm and a
// plain one.
TEST(Router, ActionListRunAndKeepAwakeState)
{
    Deck deck;
    const QByteArray auth = Deck::bearer(deck.pairDevice());
    const auto list = deck.request("GET", "/api/v1/actions", {}, auth);
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.json["revision"], deck.core->actions().revision());
    ASSERT_EQ(list.json["actions"].size(), static_cast<size_t>(deck.core->actions().actions().size()));
    // Set when an action turns up in the list. Without them a missing id would skip its checks and
    // the loop would still pass.
    bool sawKeepAwake = false, sawPower = false, sawPlain = false;
    for (const Json &info : list.json["actions"]) {
        const std::string id = info["id"];
        if (id == "keep-awake") {
            sawKeepAwake = true;
            EXPECT_EQ(info["toggle"], true);
            EXPECT_EQ(info["state"], Json({{"active", false}}));
        } else if (id == "power-sleep") {
            sawPower = true;
            EXPECT_EQ(info["toggle"], false);
            ASSERT_TRUE(info.contains("confirm"));
            // Title and button are compared with what the action itself gives, so a change of
            // wording needs no change here.
            const auto c = PowerAction(PowerAction::sleep).confirmation();
            EXPECT_EQ(info["confirm"]["title"], c.title.toStdString());
            EXPECT_EQ(info["confirm"]["button"], c.button.toStdString());
        } else if (id == "youtube") {
            sawPlain = true;
            EXPECT_EQ(info["toggle"], false);
            // Keys that do not apply are left out of the entry, not sent as false or null.
            EXPECT_FALSE(info.contains("state"));
            EXPECT_FALSE(info.contains("confirm"));
            EXPECT_FALSE(info.contains("hidden"));
        }
        EXPECT_TRUE(info.contains("icon"));
    }
    EXPECT_TRUE(sawKeepAwake && sawPower && sawPlain);

    const auto ran = deck.request("POST", "/api/v1/actions/keep-awake/run", "", auth);
    EXPECT_EQ(ran.status, 200);
    EXPECT_EQ(ran.body, QByteArray(R"({"ok":true})"));
    // Already active when the answer arrives, so the run is not merely queued behind the 200.
    EXPECT_TRUE(deck.core->keepAwake().isActive());
    const auto after = deck.request("GET", "/api/v1/actions", {}, auth);
    for (const Json &info : after.json["actions"]) {
        if (info["id"] == "keep-awake") {
            EXPECT_EQ(info["state"]["active"], true);
        }
    }

    // Makes the fake launcher report a failure from here on. Its own text, "no handler", does not
    // reach the deck, which gets a sentence meant for its user instead.
    deck.launcher->outcome = {false, QStringLiteral("no handler")};
    const auto unavailable = deck.request("POST", "/api/v1/actions/youtube/run", "", auth);
    EXPECT_EQ(unavailable.status, 503);
    EXPECT_EQ(errorCode(unavailable), "unavailable");
    EXPECT_EQ(errorMessage(unavailable), "Nenhum app deste Mac abre este link.");

    // Copies a built-in action so that the other fields are valid, and changes the id and the
    // link. The launcher is still set to fail, which gave 503 above; the 500 here shows that the
    // link itself is turned down.
    Action broken = ActionStore::portugueseDefaults().first();
    broken.id = QStringLiteral("bad-link");
    broken.kind = Action::Kind::openURL(QStringLiteral("file:///etc/passwd"));
    deck.core->actions().add(broken);
    const auto failed = deck.request("POST", "/api/v1/actions/bad-link/run", "", auth);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(errorCode(failed), "action_failed");
    EXPECT_EQ(errorMessage(failed), "O link desta ação é inválido.");
}

TEST(Router, LayoutBytesComeBackUnchangedAndRemovalDropsThem)
{
    Deck deck;
    const QByteArray auth = Deck::bearer(deck.pairDevice());
    // An object without any members is the smallest layout that is taken; the route table has the
    // array, the bare value and the empty body refused.
    EXPECT_EQ(deck.request("PUT", "/api/v1/layout", "{}", auth).status, 204);
    EXPECT_EQ(deck.request("GET", "/api/v1/layout", {}, auth).body, QByteArray("{}"));
    // The uneven spaces are deliberate: a server that parsed the layout and wrote it out again
    // would lose them and fail the comparison below.
    const QByteArray layout = R"({ "order" : ["action:youtube", "cpu"],  "hidden":[] })";
    EXPECT_EQ(deck.request("PUT", "/api/v1/layout", layout, auth).status, 204);
    const auto read = deck.request("GET", "/api/v1/layout", {}, auth);
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.body, layout);
    EXPECT_TRUE(read.head.contains("Content-Type: application/json; charset=utf-8"));

    // The id is the default of pairDevice(). With the device gone its layout has no owner, and
    // layout() comes back empty.
    deck.core->pairing().remove(QStringLiteral("phone-1"));
    EXPECT_FALSE(deck.core->layouts().layout(QStringLiteral("phone-1")));
}

// On a full data folder every save fails and is kept: the files keep their
// bytes, a layout PUT is answered 503, and what waits lands once there is
// room again, so that a restart finds every change.
TEST(RouterFullDisk, StoredFilesKeepTheirBytesAndLandWhenSpaceReturns)
{
    // Without such a small file system the disk cannot be filled, and the test ends here.
    const auto tmpfs = test::smallTmpfs(512);
    if (!tmpfs)
        return;
    // Places the data folder on the small file system while the web folder keeps its usual place,
    // so filling the one does not touch the other.
    Deck deck({}, *tmpfs);
    const QString folder = deck.dataFolder;
    const QByteArray auth = Deck::bearer(deck.pairDevice());
    const QString feedToken = randomToken(32);
    // The store is given just the hash; the token in plain form is known to the sender alone. The
    // first post below turns the pending hash into the valid one.
    deck.core->feeds().setPendingHash(sha256Hex(feedToken));
    const QByteArray feedAuth = Deck::bearer(feedToken);
    const auto feedPost = [](int value) {
        return QStringLiteral(R"({"source":"ci","items":[{"id":"main","kind":"percent","label":"Main","value":%1}]})")
            .arg(value)
            .toUtf8();
    };
    ASSERT_EQ(deck.request("POST", "/api/v1/feed", feedPost(40), feedAuth).status, 204);
    const QByteArray firstLayout = R"({"order":["cpu"]})";
    ASSERT_EQ(deck.request("PUT", "/api/v1/layout", firstLayout, auth).status, 204);
    deck.core->settings().setMemoryLegend(false);
    // Brings the feed, the layout and the settings to disk before it fills up. Their files are the
    // reference for the rest of the test, so a failure here has to end it.
    ASSERT_TRUE(deck.core->flush());
    const QString layoutFile = deck.core->layouts().filePath(QStringLiteral("phone-1"));

    // Quit, then start again on a full disk without an actions file.
    deck.core.reset();
    // With the file gone beforehand, the check of the folder further down can tell that failed
    // saves leave no half-written actions.json behind.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/actions.json")));
    // The path of the file that takes up the room; removing it later is what frees the disk again.
    const QString filler = test::fillFileSystem(*tmpfs);
    // The bytes of each file by its path, read while no core is running, so no save can come in
    // between.
    std::map<QString, QByteArray> kept;
    for (const QString &path : {folder + QStringLiteral("/devices.json"), folder + QStringLiteral("/feeds.json"),
                                folder + QStringLiteral("/settings.json"), layoutFile}) {
        kept[path] = test::readFile(path);
        // An empty file would make the later comparison worthless, since there would be no bytes
        // to lose.
        ASSERT_FALSE(kept[path].isEmpty()) << path.toStdString();
    }
    // Not restart(), because the core was already taken down before the disk was filled.
    deck.build();

    // Every store changes: the device's last-seen date, the layout, the
    // feeds, the deck settings and the actions.
    deck.clock.advance(std::chrono::seconds(61));
    // The list is still served, although the changed last-seen date cannot be written.
    EXPECT_EQ(deck.request("GET", "/api/v1/actions", {}, auth).status, 200);
    const QByteArray secondLayout = R"({"order":["memory","cpu"]})";
    const auto refused = deck.request("PUT", "/api/v1/layout", secondLayout, auth);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(errorCode(refused), "unavailable");
    // Unlike the layout, a feed is answered 204 on the full disk: its values are held in memory
    // and their save waits.
    ASSERT_EQ(deck.request("POST", "/api/v1/feed", feedPost(77), feedAuth).status, 204);
    deck.core->settings().setMemoryLegend(true);
    Action added = ActionStore::portugueseDefaults().first();
    added.id = QStringLiteral("added-while-full");
    added.kind = Action::Kind::openURL(QStringLiteral("https://example.com/"));
    deck.core->actions().add(added);
    // False as long as a store still has something it could not write.
    EXPECT_FALSE(deck.core->flush());
    deck.clock.advance(StoredFile::kRetry + std::chrono::milliseconds(500)); // a retry fails too

    // A save that emptied or shortened the file before finding the disk full would show here.
    for (const auto &[path, bytes] : kept)
        EXPECT_EQ(test::readFile(path), bytes) << path.toStdString();
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be seen.
    // The layouts folder is not a file and is checked by itself; entryList() sorts by name, hence
    // the order of the expected list.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("devices.json"), QStringLiteral("feeds.json"), QStringLiteral("settings.json")}))
        << "no actions file and no temporary file is left";
    EXPECT_EQ(QDir(folder + QStringLiteral("/layouts")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(layoutFile).fileName()});

    // Room again: the waiting saves land by themselves.
    ASSERT_TRUE(QFile::remove(filler));
    // The added action and the new feed value are looked for by content; settings and devices
    // merely have to differ from the kept bytes. The layout is not among them, because its refused
    // PUT is sent again below.
    const auto landed = [&] {
        const auto actions = parseJson(test::readFile(folder + QStringLiteral("/actions.json")));
        return actions && actions->dump().find("added-while-full") != std::string::npos
            && test::readFile(folder + QStringLiteral("/feeds.json")).contains("\"value\":77")
            && test::readFile(folder + QStringLiteral("/settings.json")) != kept[folder + QStringLiteral("/settings.json")]
            && test::readFile(folder + QStringLiteral("/devices.json")) != kept[folder + QStringLiteral("/devices.json")];
    };
    EXPECT_FALSE(landed()) << "nothing is tried again before its time";
    // Enough to reach the next try. Say a save fails at time t and is tried again after each
    // kRetry: the try at t + kRetry failed as well, the clock stands 500 ms past it, and another
    // kRetry carries it beyond t + 2 kRetry.
    deck.clock.advance(StoredFile::kRetry);
    EXPECT_TRUE(landed());
    // The same request that was answered 503, now accepted and, as the next line shows, on disk
    // without the clock being moved.
    EXPECT_EQ(deck.request("PUT", "/api/v1/layout", secondLayout, auth).status, 204);
    EXPECT_EQ(test::readFile(layoutFile), secondLayout);

    // A restart finds all of it: the device and the feed token still work.
    deck.restart();
    const auto layout = deck.request("GET", "/api/v1/layout", {}, auth);
    EXPECT_EQ(layout.status, 200);
    EXPECT_EQ(layout.body, secondLayout);
    EXPECT_EQ(deck.request("POST", "/api/v1/feed", feedPost(78), feedAuth).status, 204);
    // False was written before the disk filled up and true was set while it was full, so true can
    // come only from a save that landed later.
    EXPECT_TRUE(deck.core->settings().memoryLegend());
    EXPECT_TRUE(deck.core->actions().action(added.id));
}

// The three checks are told apart by sending a post that fails more than one of them and seeing
// which refusal comes back.
TEST(Router, FeedPostTokenThenSizeThenContent)
{
    Deck deck;
    const QString feedToken = randomToken(32);
    deck.core->feeds().setPendingHash(sha256Hex(feedToken));
    const QByteArray auth = Deck::bearer(feedToken);
    // One byte over the limit of 16384, and only spaces, so it is no valid JSON either.
    const QByteArray big(16385, ' ');
    // Too large and with a wrong token: 401 shows that the token is checked before the size.
    EXPECT_EQ(deck.request("POST", "/api/v1/feed", big, Deck::bearer(QStringLiteral("wrong"))).status, 401);
    // With the right token the same bytes give 413 and not 400, so the size is checked before the
    // content.
    const auto tooLarge = deck.request("POST", "/api/v1/feed", big, auth);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(errorMessage(tooLarge), "Dados grandes demais.");
    EXPECT_TRUE(deck.core->feeds().hasTokenHash()); // promoted by its first use

    const auto rejected = deck.request("POST", "/api/v1/feed", R"({"source":"Not Valid!"})", auth);
    EXPECT_EQ(rejected.status, 400);
    EXPECT_EQ(errorMessage(rejected), "Dados inválidos.");

    const QByteArray post = R"({"source":"ci","group":{"id":"builds","title":"Builds"},"items":[{"id":"main","kind":"percent","label":"Main","value":40}]})";
    QByteArray padded = post;
    // Spaces after a JSON value are allowed, so the padding brings the post to exactly 16384 bytes
    // without changing its meaning. The limit itself is still accepted.
    padded += QByteArray(16384 - post.size(), ' ');
    ASSERT_EQ(padded.size(), 16384);
    const auto accepted = deck.request("POST", "/api/v1/feed", padded, auth);
    EXPECT_EQ(accepted.status, 204) << accepted.body.toStdString();

    // Feeds and devices have separate tokens: the feed's was for posting, and reading the widgets
    // takes one of a paired device.
    const QByteArray deviceAuth = Deck::bearer(deck.pairDevice());
    const auto widgets = deck.request("GET", "/api/v1/widgets", {}, deviceAuth);
    ASSERT_EQ(widgets.status, 200);
    EXPECT_EQ(widgets.json["interval"], 2);
    ASSERT_TRUE(widgets.json.contains("feeds"));
    EXPECT_EQ(widgets.json["feeds"].size(), 1u);
    ASSERT_TRUE(widgets.json.contains("groups"));
    EXPECT_EQ(widgets.json["groups"][0]["id"], "builds");
    EXPECT_TRUE(widgets.json.contains("options"));
}

// Without a feed the "feeds" and "groups" keys are missing altogether, not empty, so a deck has to
// check for them. The options are an object in any case.
TEST(Router, WidgetListWithoutFeeds)
{
    Deck deck;
    const auto widgets = deck.request("GET", "/api/v1/widgets", {}, Deck::bearer(deck.pairDevice()));
    ASSERT_EQ(widgets.status, 200);
    EXPECT_FALSE(widgets.json.contains("feeds"));
    EXPECT_FALSE(widgets.json.contains("groups"));
    ASSERT_TRUE(widgets.json.contains("options"));
    EXPECT_TRUE(widgets.json["options"].is_object());
    const Json &list = widgets.json["widgets"];
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "cpu");
}

// 2147483647 is the largest signed 32-bit number. One change later the revision is 2147483648,
// which would turn negative in 32 bits, so the answer, the stream and the file are each checked
// for it.
TEST(Router, RevisionsBeyond32BitsAreServedAndSent)
{
    // A current file, as the app writes it, one change away from 2^31.
    QByteArray stored = test::readFile(test::testsDir() + QStringLiteral("/actions/data/current.json"));
    // If the sample file had another revision, the replacement below would do nothing and the test
    // would run with a small number; this stops it first.
    ASSERT_TRUE(stored.contains(R"("revision":9,)"));
    stored.replace(R"("revision":9,)", R"("revision":2147483647,)");
    Deck deck(stored);
    // Makes sure that the stored file was taken, since otherwise the revision below would not be
    // the one written into it.
    ASSERT_EQ(deck.core->actions().loadState(), ActionStore::LoadState::Loaded);
    const QString token = deck.pairDevice();
    const QByteArray auth = Deck::bearer(token);
    EXPECT_EQ(deck.request("GET", "/api/v1/actions", {}, auth).json["revision"], 2147483647LL);

    // A raw client, because the stream stays open and exchange() would wait for its end.
    RawClient stream(deck.port());
    stream.send("GET /api/v1/events?token=" + token.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(stream.waitFor("text/event-stream"));
    // The change must not come before the server has registered the stream, or its event would
    // have nobody to go to.
    ASSERT_TRUE(test::waitUntil([&] { return deck.core->events().streamCount() == 1; }));
    deck.core->actions().bump();
    EXPECT_TRUE(stream.waitFor(R"({"revision":2147483648})")) << stream.received().toStdString();
    EXPECT_EQ(deck.request("GET", "/api/v1/actions", {}, auth).json["revision"], 2147483648LL);
    // The file is read without moving the fake clock, so the new revision has to be on disk by the
    // time the requests above are answered.
    const auto saved = parseJson(test::readFile(deck.data.filePath(QStringLiteral("Brimtile/actions.json"))));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ((*saved)["revision"], 2147483648LL);
}

// Follows one stream from its opening to its end: a run action reaches it as a state event, and
// removing the device sends a last event and closes it.
TEST(Router, EventStreamDeliversStateAndRevoked)
{
    Deck deck;
    const QString token = deck.pairDevice();
    RawClient stream(deck.port());
    stream.send("GET /api/v1/events?token=" + token.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(stream.waitFor("text/event-stream"));
    ASSERT_TRUE(test::waitUntil([&] { return deck.core->events().streamCount() == 1; }));
    // An open stream is what counts as a deck watching; the end of the test waits for this to turn
    // false again.
    EXPECT_TRUE(deck.core->isDeckWatching());

    // Goes over a connection of its own, while the resulting event arrives on the stream opened
    // above.
    const auto ran = deck.request("POST", "/api/v1/actions/keep-awake/run", "", Deck::bearer(token));
    EXPECT_EQ(ran.status, 200);
    ASSERT_TRUE(stream.waitFor("event: state"));
    EXPECT_TRUE(stream.waitFor(R"({"id":"keep-awake","active":true})"));

    // Removal tells the device before hanging up, so that it can distinguish the end of its
    // pairing from a lost connection.
    deck.core->pairing().remove(QStringLiteral("phone-1"));
    EXPECT_TRUE(stream.waitFor("event: revoked"));
    EXPECT_TRUE(stream.waitClosed());
    EXPECT_TRUE(test::waitUntil([&] { return !deck.core->isDeckWatching(); }));
}

// Pairing a known device id again replaces its token. The stream opened with the old one is closed
// without a "revoked" event, as the device is still paired, and the stream of a second device goes
// on.
TEST(Router, PairingAgainEndsTheOldTokensStreamsQuietly)
{
    Deck deck;
    const QString oldToken = deck.pairDevice(QStringLiteral("phone-1"));
    const QString otherToken = deck.pairDevice(QStringLiteral("phone-2"));
    RawClient stream(deck.port());
    stream.send("GET /api/v1/events?token=" + oldToken.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    RawClient other(deck.port());
    other.send("GET /api/v1/events?token=" + otherToken.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(stream.waitFor("text/event-stream"));
    ASSERT_TRUE(other.waitFor("text/event-stream"));
    // Both streams have to be registered first; otherwise the count of 1 below could come from one
    // that had not opened yet.
    ASSERT_TRUE(test::waitUntil([&] { return deck.core->events().streamCount() == 2; }));

    const QString code = deck.core->pairing().renewSecret().value;
    const auto paired = deck.request("POST", "/api/v1/pair",
                                     "{\"deviceId\":\"phone-1\",\"deviceName\":\"Telefone\",\"platform\":\"ios\",\"secret\":\""
                                         + code.toUtf8() + "\"}");
    ASSERT_EQ(paired.status, 200) << paired.body.toStdString();
    EXPECT_TRUE(stream.waitClosed());
    // Looked at after the connection has closed, when nothing more can arrive on it.
    EXPECT_FALSE(stream.received().contains("revoked")) << stream.received().toStdString();
    EXPECT_FALSE(other.isClosed());
    EXPECT_EQ(deck.core->events().streamCount(), 1);
    // The old token stops working with the new pairing, and the one in the answer takes its place.
    EXPECT_EQ(deck.request("GET", "/api/v1/actions", {}, Deck::bearer(oldToken)).status, 401);
    EXPECT_EQ(deck.request("GET", "/api/v1/actions", {}, Deck::bearer(QString::fromStdString(paired.json["token"].get<std::string>())))
                  .status,
              200);
}

// Every message a deck can receive from the router or the runner has an
// Every error kind has its one HTTP status and code; a finer code wins.
TEST(RouterErrors, EachKindHasItsStatusAndCode)
{
    using K = Error::Kind;
    // Unavailable and Io give the same status and code, so a deck cannot tell a failed write from
    // an action that is unavailable just now, except by the message.
    const std::tuple<K, int, const char *> cases[] = {
        {K::Invalid, 400, "bad_request"},     {K::Unauthorized, 401, "unauthorized"}, {K::Forbidden, 403, "forbidden_origin"},
        {K::NotFound, 404, "not_found"},      {K::TooLarge, 413, "too_large"},        {K::RateLimited, 429, "rate_limited"},
        {K::Failed, 500, "action_failed"},    {K::Unavailable, 503, "unavailable"},   {K::Io, 503, "unavailable"},
    };
    for (const auto &[kind, status, code] : cases) {
        const HTTPResponse response = Router::errorResponse({kind, QStringLiteral("m")});
        EXPECT_EQ(response.status, status) << code;
        const auto body = parseJson(response.body.toStdString());
        ASSERT_TRUE(body) << code;
        EXPECT_EQ((*body)["error"]["code"], code);
        EXPECT_EQ((*body)["error"]["message"], "m");
    }
    // The third value is the finer code. It replaces the code of the kind, while the status stays
    // the 401 that the kind calls for.
    const HTTPResponse finer = Router::errorResponse({K::Unauthorized, QStringLiteral("m"), QStringLiteral("invalid_secret")});
    EXPECT_EQ(finer.status, 401);
    EXPECT_EQ((*parseJson(finer.body.toStdString()))["error"]["code"], "invalid_secret");
}

// An orderly quit writes, once and from the graph, what still waits: a feed
// within its save delay and a device removal whose save failed.
TEST(AppCoreQuit, AnOrderlyQuitWritesWhatWaits)
{
    Deck deck;
    ASSERT_EQ(deck.core->feeds().apply(R"({"source":"s","items":[]})"), FeedStore::PostResult::Accepted);
    // The fake clock stands still, so the delay cannot run out and the save is still waiting when
    // the quit comes.
    EXPECT_TRUE(deck.core->feeds().savePending());
    const QString token = deck.pairDevice(QStringLiteral("stolen"));
    const QString folder = deck.data.filePath(QStringLiteral("Brimtile"));
    // Moves the folder away and puts a plain file in its place, so that no file can be written
    // inside it and the save of the removal fails.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-away")));
    test::writeFile(folder, "blocker");
    deck.core->pairing().remove(QStringLiteral("stolen"));
    EXPECT_TRUE(deck.core->pairing().hasUnsavedChanges());
    // The real folder comes back before the quit, with a devices file that still lists the device;
    // only a new write can take it out.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral("-away"), folder));

    // Calls the signal by name through the meta-object, and the direct connection runs it before
    // returning. What is connected to it does its work, but the application does not end and later
    // tests can use it.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_FALSE(deck.core->feeds().savePending());
    EXPECT_FALSE(deck.core->pairing().hasUnsavedChanges());
    const auto feeds = parseJson(test::readFile(folder + QStringLiteral("/feeds.json")).toStdString());
    ASSERT_TRUE(feeds);
    // The feed's source was posted just before and had not been saved, so it can be in the file
    // only through the quit.
    EXPECT_EQ((*feeds)["sources"][0]["id"], "s");
    const auto devices = parseJson(test::readFile(folder + QStringLiteral("/devices.json")).toStdString());
    ASSERT_TRUE(devices);
    EXPECT_FALSE(devices->dump().find("stolen") != std::string::npos) << devices->dump();
}

// The installed translator answers the router's messages: English with the
// English table, the Portuguese key again once it is gone.
TEST(RouterMessages, FollowTheInstalledTranslator)
{
    Deck deck;
    {
        // The tables are declared before the translator that uses them and so outlive it. At the
        // end of this block the translator's destructor takes it out of the application, which is
        // why the same request is answered in Portuguese below.
        const TranslationTables tables(resourcesDir());
        Translator english(QStringLiteral("en"), tables);
        ASSERT_TRUE(QCoreApplication::installTranslator(&english));
        const auto a = deck.request("GET", "/api/v2/info");
        EXPECT_EQ(a.status, 404);
        EXPECT_EQ(errorMessage(a), "Unknown address.");
    }
    EXPECT_EQ(errorMessage(deck.request("GET", "/api/v2/info")), "Endereço desconhecido.");
}

// English text beside its Portuguese one.
TEST(RouterMessages, EachHasAnEnglishTranslation)
{
    // Finds the text in calls such as tr("Abc"), localized("Abc") and tr(QStringLiteral("Abc")),
    // capturing Abc each time. The \b keeps names that merely end in tr, such as str("Abc"), from
    // matching.
    const QRegularExpression literal(QStringLiteral(R"re((?:\btr|localized)\((?:QStringLiteral\()?"([^"]+)"\)?)re"));
    // Reads the sources themselves, so the source tree has to be there when the test runs.
    const QString src = test::testsDir() + QStringLiteral("/../src/");
    const TranslationTables tables(resourcesDir());
    int checked = 0;
    // Kept by hand: a further file with messages for the deck is checked only once it is added
    // here.
    for (const char *file : {"api/router.cpp", "actions/actionrunner.cpp", "actions/keypresser.cpp",
                             "actions/mediacontroller.cpp", "actions/powerperformer.cpp", "actions/monitorinput.cpp",
                             "platform/linux/giolauncher.cpp"}) {
        const QString text = QString::fromUtf8(test::readFile(src + QString::fromLatin1(file)));
        ASSERT_FALSE(text.isEmpty()) << file;
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const QString key = it.next().captured(1);
            const auto english = tables.lookup(key, QStringLiteral("en"));
            // The English text must also differ from its key, so a lookup that gave back the
            // Portuguese text would not pass for a translation.
            EXPECT_TRUE(english && !english->isEmpty() && *english != key) << file << ": " << key.toStdString();
            ++checked;
        }
    }
    // Guards the search itself: if the pattern stopped matching the way messages are written, the
    // loop would check nothing and still pass.
    EXPECT_GT(checked, 30);
}
