/*
 * Gives the tests clients that talk to a server living on their own thread, so waits for that
 * server turn the event loop through waitUntil or spin. RawClient gathers what arrives into one
 * buffer that tests search or compare, while PosixPeer works on a bare descriptor whose buffering
 * and closing it controls. The echo responder and the tests build answers with the same function,
 * so whole responses can be compared byte by byte. The parsing helpers take bytes already received
 * and keep no state.
 */
#include "netsupport.h"

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcessEnvironment>

#include "support/testsupport.h"

namespace brimtile::test {

// Returns once the attempt is decided or the wait runs out, so callers check connected() before
// relying on it.
RawClient::RawClient(quint16 port, const QHostAddress &host, const QHostAddress &bindTo)
    : m_socket(std::make_unique<QTcpSocket>())
{
    if (!bindTo.isNull())
        m_socket->bind(bindTo, 0);
    // The lambda holds this, so the client has to stay at its address as long as the socket lives.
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

// Done when Qt's write buffer is empty, which means the kernel has the bytes, not that the server
// read them. A connection the server closes midway ends the wait too.
void RawClient::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    waitUntil([this] { return m_socket->bytesToWrite() == 0 || !connected(); });
}

void RawClient::finishSending()
{
    // Qt's buffer has to drain first, because whatever it still held could no longer go out after
    // SHUT_WR. The shutdown works on the descriptor since QTcpSocket has no half close.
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

PosixPeer::PosixPeer(quint16 port, int receiveBuffer)
    : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (m_fd < 0)
        return;
    // Has to precede connect(), as the window scale is settled in the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback the kernel completes the handshake without the listener's
    // help, so a blocking connect cannot hang on the server in this thread.
    m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

PosixPeer::~PosixPeer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 PosixPeer::sendWhatFits(const QByteArray &bytes)
{
    qint64 sent = 0;
    int stuck = 0;
    // Fifty stalled rounds in a row of 5 ms each, about 250 ms, end the attempt; a round that
    // sends something starts the count again.
    while (m_fd >= 0 && sent < bytes.size() && stuck < 50) {
        // MSG_NOSIGNAL turns a write to a broken connection into an error return instead of a
        // SIGPIPE that would end the test program.
        const auto n = ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            stuck = 0;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;
        } else {
            ++stuck;
            spin(std::chrono::milliseconds(5));
        }
    }
    return sent;
}

qint64 PosixPeer::readAtLeast(qint64 count, std::chrono::milliseconds timeout)
{
    qint64 total = 0;
    QByteArray chunk(65536, '\0');
    waitUntil(
        [&] {
            for (;;) {
                const auto n = ::recv(m_fd, chunk.data(), static_cast<size_t>(chunk.size()), 0);
                // End of stream and real errors stop the inner loop just as EAGAIN does, so a
                // count that can no longer be reached waits out the timeout.
                if (n <= 0)
                    break;
                total += n;
            }
            return total >= count;
        },
        timeout);
    return total;
}

void PosixPeer::reset()
{
    if (m_fd < 0)
        return;
    // Linger on with zero seconds makes close() drop unsent data and send RST instead of FIN.
    const linger abortive {1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(m_fd);
    // Keeps the destructor from closing the number again, which by then may belong to another
    // descriptor.
    m_fd = -1;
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
        // Cuts at the first equals sign: A=b=c sets A to b=c, replacing an inherited A.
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
    // A program that overran is killed and reported with started true, exitCode -1 and no output.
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
                // A later data line in the same block replaces an earlier one.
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
    // A head still incomplete and an empty body give the same empty result.
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

} // namespace brimtile::test
