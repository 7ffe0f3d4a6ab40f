/*
 * Builds the app core over fakes for the page tests, talks to its server over real loopback
 * connections, and makes the page models on top. The PagesDeck constructor fills an environment,
 * hands it to the core and may start the listener; pair goes through request, which needs a
 * running server. PagesModels borrows the deck's parts, so the deck must outlive it.
 */
#include "pages/pagesdeck.h"

#include <gtest/gtest.h>

#include "actions/launchatlogin.h"
#include "http/netsupport.h"
#include "support/testsupport.h"

namespace brimtile::test {

PagesDeck::PagesDeck(std::optional<QString> localHostName, bool start, quint16 onlyPort)
{
    AppCore::Environment env;
    env.dataFolder = data.filePath(QStringLiteral("Brimtile"));
    env.identity = ComputerIdentity(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), QStringLiteral("Mesa"),
                                    std::move(localHostName));
    desktop.fill(env, clock);
    env.serverOptions.firstPort = onlyPort;
    env.serverOptions.lastPort = onlyPort;
    env.serverOptions.address = QHostAddress::LocalHost;
    env.os = QStringLiteral("linux");
    env.version = QStringLiteral("1.2.3");
    env.language = QStringLiteral("pt-BR");
    core = std::make_unique<AppCore>(std::move(env));
    if (start) {
        core->start();
        // With a fixed port nothing is waited for, so the caller must check the server's state
        // before using port().
        if (onlyPort != 0)
            return;
        EXPECT_TRUE(waitUntil([&] { return core->server().status().isRunning(); }));
    }
}

PageModels::Deck PagesDeck::pageDeck() const
{
    return {core->server(),   core->pairing(),      core->actions(), core->feeds(),    core->settings(), core->keepAwake(),
            core->keyPresser(), core->monitorInput(), core->monitor(), core->identity(), core->icons()};
}

PagesDeck::Answer PagesDeck::request(const QByteArray &method, const QByteArray &target, const QByteArray &body)
{
    RawClient client(port());
    QByteArray raw = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A null body sends no content headers, while an empty but non-null one is sent with a length
    // of 0.
    if (!body.isNull())
        raw += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    client.send(raw + "\r\n" + body);
    // The answer is read only once the connection has closed, so it is complete.
    EXPECT_TRUE(client.waitClosed(std::chrono::seconds(10))) << raw.toStdString();
    const QByteArray bytes = client.received();
    Answer answer;
    const QList<QByteArray> statusLine = bytes.left(bytes.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 200 OK" splits into three, and the second is the status. Without a status line it
    // stays 0.
    answer.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    if (auto parsed = parseJson(afterHead(bytes)))
        answer.json = *parsed;
    return answer;
}

PagesDeck::Answer PagesDeck::pair(const QString &deviceId, const QString &name, const QString &platform,
                                  const std::optional<QString> &secret)
{
    Json body{{"deviceId", deviceId.toStdString()}, {"deviceName", name.toStdString()}, {"platform", platform.toStdString()}};
    if (secret)
        body["secret"] = secret->toStdString();
    return request("POST", "/api/v1/pair", QByteArray::fromStdString(body.dump()));
}

// The members are initialised in declaration order, so home, window and updates exist before pages
// takes them. The autostart factory captures this, so the object must stay where it is.
PagesModels::PagesModels(PagesDeck &deck)
    : window(defaults, ClaudeCodeWatch::defaultMakeSetup(home.path()))
    , updates(updater, QStringLiteral("brimtile.app"))
    , pages({deck.pageDeck(), window, deck.clock, deck.clipboard, deck.launcher, updates, QStringLiteral("pt-BR"),
             QStringLiteral("1.2.3"), [this] {
                 return std::make_unique<LaunchAtLogin>(home.file(QStringLiteral(".config/autostart")),
                                                        QStringLiteral("/usr/bin/brimtile"));
             }})
{
    updates.start();
}

} // namespace brimtile::test
