#include "netsupport.h"

#include <sys/socket.h>

#include <QProcessEnvironment>

#include "support/testsupport.h"

namespace brimtile::test {

RawClient::RawClient(quint16 port, const QHostAddress &host, const QHostAddress &bindTo)
    : m_socket(std::make_unique<QTcpSocket>())
{
    if (!bindTo.isNull())
        m_socket->bind(bindTo, 0);
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, [this] { m_received += m_socket->readAll(); });
    m_socket->connectToHost(host, port);
    waitUntil([this] {
        return m_socket->state() == QAbstractSocket::ConnectedState
            || m_socket->state() == QAbstractSocket::UnconnectedState;
    });
}

bool RawClient::connected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void RawClient::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    waitUntil([this] { return m_socket->bytesToWrite() == 0 || !connected(); });
}

void RawClient::finishSending()
{
    waitUntil([this] { return m_socket->bytesToWrite() == 0; });
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
}

bool RawClient::isClosed() const
{
    return m_socket->state() == QAbstractSocket::UnconnectedState;
}

bool RawClient::waitClosed(std::chrono::milliseconds timeout)
{
    const bool closed = waitUntil([this] { return isClosed(); }, timeout);
    m_received += m_socket->readAll();
    return closed;
}

bool RawClient::waitFor(const QByteArray &needle, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return m_received.contains(needle); }, timeout);
}

QByteArray RawClient::received()
{
    m_received += m_socket->readAll();
    return m_received;
}

HTTPResponse echoResponse(const QString &method, const QString &path, const QString &peer, qsizetype bodyBytes)
{
    Json body = Json::object();
    body["method"] = method.toStdString();
    body["path"] = path.toStdString();
    body["peer"] = peer.toStdString();
    body["bodyBytes"] = bodyBytes;
    return HTTPResponse::json(body, 200);
}

HTTPResponse eventStreamResponse(const QString &deviceID)
{
    HTTPResponse response;
    response.status = 200;
    response.headers = {{QStringLiteral("Content-Type"), QStringLiteral("text/event-stream; charset=utf-8")},
                        {QStringLiteral("Cache-Control"), QStringLiteral("no-store")}};
    response.eventStreamDeviceID = deviceID;
    return response;
}

Server::Responder echoResponder()
{
    return [](const HTTPRequest &request, const QHostAddress &peer, HTTPConnection::Reply reply) {
        static const QString events = QStringLiteral("/events/");
        if (request.path.startsWith(events)) {
            reply(eventStreamResponse(request.path.mid(events.size())));
            return;
        }
        reply(echoResponse(request.method, request.path, peer.toString(), request.body.size()));
    };
}

ProcessResult runProcess(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout,
                         const QStringList &extraEnvironment)
{
    ProcessResult result;
    QProcess process;
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : extraEnvironment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return result;
    result.started = true;
    // Never block: the server under test runs on this thread.
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeout);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

std::vector<SseItem> parseSse(const QByteArray &bytes, QByteArray *rest)
{
    std::vector<SseItem> items;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf("\n\n", pos);
        if (end < 0)
            break;
        const QByteArray block = bytes.mid(pos, end - pos);
        pos = end + 2;
        SseItem item;
        for (const QByteArray &line : block.split('\n')) {
            if (line.startsWith(':')) {
                item.comment = true;
                item.data = line.mid(1).trimmed();
            } else if (line.startsWith("event: ")) {
                item.event = QString::fromUtf8(line.mid(7));
            } else if (line.startsWith("data: ")) {
                item.data = line.mid(6);
            }
        }
        items.push_back(item);
    }
    if (rest)
        *rest = bytes.mid(pos);
    return items;
}

QByteArray afterHead(const QByteArray &response)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

} // namespace brimtile::test
