/*
 * Runs a complete server inside a test and talks to it over real sockets. The constructor fills a
 * data folder and a web folder with small known files, then build() assembles an environment from
 * the fakes, starts the core and waits until it is listening. Tests reach into the core directly,
 * or come from outside with request(), which composes the text of one HTTP message and hands it to
 * exchange() to be sent and the reply taken apart. The folders, the clock and the fakes stay in
 * place across restart(); the core does not.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHostAddress>
#include <QTemporaryDir>

#include "core/appcore.h"
#include "http/netsupport.h"
#include "platform/fake/fakeclock.h"
#include "support/fakedesktop.h"
#include "support/testsupport.h"

namespace brimtile::test {

// The whole deck server over fakes, listening on a loopback port, with a
// web folder of its own.
struct Deck {
    QTemporaryDir data;
    QTemporaryDir web;
    FakeClock clock;
    test::FakeDesktop desktop;
    std::shared_ptr<FakeLauncher> &launcher = desktop.launcher;
    // Declared after the folders, the clock and the fakes so that it is destroyed before them;
    // members go in reverse order.
    std::unique_ptr<AppCore> core;
    QString dataFolder;
    std::function<void(DesktopServices &)> adjust;

    // storedActions: the actions.json the data folder holds at start. The
    // data folder is "Brimtile" in dataRoot, by default a temporary folder.
    // adjust may replace fakes among the desktop services before the server
    // starts.
    explicit Deck(const QByteArray &storedActions = {}, std::optional<QString> dataRoot = std::nullopt,
                  std::function<void(DesktopServices &)> adjust = {})
        : dataFolder((dataRoot ? *dataRoot : data.path()) + QStringLiteral("/Brimtile")), adjust(std::move(adjust))
    {
        if (!storedActions.isEmpty())
            test::writeFile(dataFolder + QStringLiteral("/actions.json"), storedActions);
        test::writeFile(web.filePath(QStringLiteral("index.html")), "<!doctype html><title>deck</title>");
        test::writeFile(web.filePath(QStringLiteral("app.js")), "export {};");
        test::writeFile(web.filePath(QStringLiteral("icons/material/bolt.svg")), "<svg/>");
        test::writeFile(web.filePath(QStringLiteral("manifest.webmanifest")), "{}");
        test::writeFile(data.filePath(QStringLiteral("secret.txt")), "outside the web folder");
        build();
    }

    // Quits the core and starts a new one on the same data folder.
    void restart()
    {
        // The old core has to be gone first: the assignment in build() constructs the new one
        // before it destroys the old, and both would work on the folder at once.
        core.reset();
        build();
    }

    void build()
    {
        AppCore::Environment env;
        env.dataFolder = dataFolder;
        env.identity = ComputerIdentity(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), QStringLiteral("Mesa"),
                                        QStringLiteral("mesa.local"));
        desktop.fill(env, clock);
        // Runs after the fakes are filled in, and again at each restart, so it must bear being
        // called more than once.
        if (adjust)
            adjust(env.desktop);
        // Port 0 lets the system pick a free port, so test processes can run side by side; port()
        // reads the one in use.
        env.serverOptions.firstPort = 0;
        env.serverOptions.lastPort = 0;
        env.serverOptions.address = QHostAddress::LocalHost;
        env.webRoot = web.path();
        env.os = QStringLiteral("linux");
        env.version = QStringLiteral("1.2.3");
        env.language = QStringLiteral("pt-BR");
        core = std::make_unique<AppCore>(std::move(env));
        core->start();
        EXPECT_TRUE(test::waitUntil([&] { return core->server().status().isRunning(); }));
    }

    quint16 port() const { return core->server().status().port; }

    // A paired device's token.
    QString pairDevice(const QString &id = QStringLiteral("phone-1"))
    {
        return core->pairing().addDevice(id, QStringLiteral("Telefone"), QStringLiteral("ios"));
    }

    // Without a status line status stays 0, and json stays null when the body does not parse.
    struct Answer {
        int status = 0;
        QByteArray head;
        QByteArray body;
        Json json;
    };

    // Reads until the server closes the connection, so an open event stream needs a RawClient of
    // its own.
    Answer exchange(const QByteArray &raw)
    {
        RawClient client(port());
        client.send(raw);
        EXPECT_TRUE(client.waitClosed(std::chrono::seconds(10))) << raw.toStdString();
        const QByteArray bytes = client.received();
        Answer answer;
        const qsizetype split = bytes.indexOf("\r\n\r\n");
        answer.head = bytes.left(split);
        answer.body = split < 0 ? QByteArray() : bytes.mid(split + 4);
        const QList<QByteArray> statusLine = bytes.left(bytes.indexOf("\r\n")).split(' ');
        answer.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
        if (auto parsed = parseJson(answer.body))
            answer.json = *parsed;
        return answer;
    }

    Answer request(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                   const QByteArray &extraHeaders = {})
    {
        QByteArray raw = method + ' ' + target + " HTTP/1.1\r\nHost: mesa.local:7272\r\n" + extraHeaders;
        // A null body ({}) sends no Content-Length, while an empty one ("") sends Content-Length:
        // 0.
        if (!body.isNull())
            raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        raw += "\r\n" + body;
        return exchange(raw);
    }

    // The whole header line with its line end, as extraHeaders expects.
    static QByteArray bearer(const QString &token) { return "Authorization: Bearer " + token.toUtf8() + "\r\n"; }
};

} // namespace brimtile::test
