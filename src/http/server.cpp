/*
 * Opens a TCP listener by walking a port range, and admits peers under a total and a per-address
 * limit. A port that cannot be opened leads from listen() through listenFailed() to the next,
 * until one listens or the range is used up. Each attempt takes a new m_listenerGeneration, which
 * queued and delayed reports carry, so that one from a replaced listener is dropped. An admitted
 * socket becomes an HTTPConnection in m_connections, where it counts against the limits until
 * connectionClosed() removes it. Refused connections and streams share one log window.
 */
#include "http/server.h"

#include <algorithm>

#include <sys/socket.h>

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>

#include "base/clock.h"
#include "http/openfiles.h"
#include "platform/servicepublisher.h"

Q_LOGGING_CATEGORY(lcServer, "marlo.brimtile.server")

namespace brimtile {

Server::Server(Options options, Clock &clock, ServicePublisher *publisher, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(clock)
    , m_publisher(publisher)
    , m_events(clock)
{
    // Read from m_options, because the options parameter has already been moved from.
    m_events.setLimits(m_options.streamLimits);
    if (m_publisher)
        m_publisher->setOnChange([this](bool announced) { setAnnounced(announced); });
}

Server::~Server()
{
    // The callback goes first, so that a change reported by withdraw() does not emit a signal from
    // a server being destroyed.
    if (m_publisher) {
        m_publisher->setOnChange(nullptr);
        m_publisher->withdraw();
    }
    // Connections are children of the server; keep their close callbacks
    // from reaching a half-destroyed server.
    for (auto &[id, connection] : m_connections) {
        connection->setOnClose(nullptr);
        connection->setOnStream(nullptr);
    }
}

// When every port is taken, the walk ends inside this call and the status is already Failed on
// return; otherwise it stays Starting until the event loop runs listenerReady().
void Server::start()
{
    if (m_status.kind != Status::Kind::Stopped && m_status.kind != Status::Kind::Failed)
        return;
    if (!m_limitRaised) {
        m_limitRaised = true;
        if (raiseOpenFilesLimit() < 0)
            qCWarning(lcServer) << "cannot read the open-files limit";
    }
    setStatus(Status::starting());
    listen(m_options.firstPort);
}

void Server::listen(quint16 port)
{
    const quint64 generation = ++m_listenerGeneration;
    // A child of the server, so that the listener can be found from outside
    // (tests hand it accept errors).
    auto listener = std::make_unique<QTcpServer>(this);
    if (!listener->listen(m_options.address, port)) {
        qCDebug(lcServer) << "port" << port << "unavailable:" << listener->errorString();
        listenFailed(port);
        return;
    }
    // Differs from port only when port is 0 and the system chose. The ready report carries this
    // one; the accept error keeps the requested port, from which listenFailed() goes on.
    const quint16 actual = listener->serverPort();
    connect(listener.get(), &QTcpServer::newConnection, this, &Server::acceptPending);
    connect(listener.get(), &QTcpServer::acceptError, this,
            [this, generation, port](QAbstractSocket::SocketError) { acceptFailed(generation, port); });
    m_listener = std::move(listener);
    // Readiness is reported from the event loop, like any listener report.
    QMetaObject::invokeMethod(
        this, [this, generation, actual] { listenerReady(generation, actual); }, Qt::QueuedConnection);
}

namespace {
// Whether the socket still listens: an accept can fail for one peer (gone
// before it was taken, a descriptor short for a moment) while the listener
// itself is fine.
bool stillListens(const QTcpServer &listener)
{
    const qintptr fd = listener.socketDescriptor();
    if (!listener.isListening() || fd < 0)
        return false;
    int listening = 0;
    socklen_t size = sizeof listening;
    return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0;
}
} // namespace

void Server::acceptFailed(quint64 generation, quint16 port)
{
    if (generation != m_listenerGeneration || !m_listener)
        return;
    if (stillListens(*m_listener)) {
        qCDebug(lcServer) << "an accept on port" << port << "failed:" << m_listener->errorString();
        // Qt paused accepting; go on shortly, so that a lasting shortage does
        // not spin.
        m_clock.schedule(kAcceptPause, m_listener.get(), [this, generation] {
            if (generation == m_listenerGeneration && m_listener)
                m_listener->resumeAccepting();
        });
        return;
    }
    qCWarning(lcServer) << "listener on port" << port << "can no longer listen:" << m_listener->errorString();
    // This runs inside the listener's own report: let it go from the event
    // loop.
    QTcpServer *dead = m_listener.release();
    // release() emptied m_listener without deleting the object, so the reset() in listenFailed()
    // has nothing to destroy here.
    dead->close();
    dead->deleteLater();
    listenFailed(port);
}

// Goes on to the next port, lastPort included: with 7272 to 7292, a failure at 7272 leads to
// listen(7273), and one at 7292 to Failed. A listener that dies while running comes here too,
// hence the withdraw(); the walk then continues upwards from its port.
void Server::listenFailed(quint16 port)
{
    m_listener.reset();
    if (m_publisher)
        m_publisher->withdraw();
    if (port < m_options.lastPort) {
        listen(port + 1);
        return;
    }
    setStatus(Status::failed());
}

void Server::listenerReady(quint64 generation, quint16 port)
{
    if (generation != m_listenerGeneration || !m_listener)
        return;
    setStatus(Status::running(port));
    if (m_publisher)
        m_publisher->publish({m_options.serviceType, port, m_options.txtRecord});
}

void Server::acceptPending()
{
    if (!m_listener)
        return;
    while (m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        if (!socket)
            break;
        accept(socket);
    }
}

void Server::accept(QTcpSocket *socket)
{
    if (connectionCount() >= m_options.maxConnections) {
        refuse(socket, "too many connections");
        return;
    }
    const QHostAddress peer = HTTPConnection::normalizedPeer(socket->peerAddress());
    const auto fromPeer = std::count_if(m_connections.begin(), m_connections.end(),
                                        [&](const auto &entry) { return entry.second->peerAddress() == peer; });
    if (fromPeer >= m_options.maxConnectionsPerAddress) {
        refuse(socket, "too many connections from one address");
        return;
    }
    auto *connection = new HTTPConnection(socket, m_clock, m_options.connectionLimits, this);
    connection->setResponder(m_responder);
    connection->setStreamAdmission([this, connection](const QString &deviceID) {
        if (m_events.hasRoomFor(deviceID))
            return true;
        noteRefusal("every event stream slot is taken", connection->peerAddress());
        return false;
    });
    connection->setOnStream([this](HTTPConnection *c, const QString &deviceID) { m_events.addStream(c, deviceID); });
    connection->setOnClose([this](HTTPConnection *c) { connectionClosed(c); });
    // The callbacks and the map entry are in place before start(), so that connectionClosed()
    // finds a connection that closes at once.
    m_connections.emplace(connection->id(), connection);
    Q_EMIT connectionCountChanged();
    connection->start();
}

void Server::refuse(QTcpSocket *socket, const char *reason)
{
    // Noted first, since an aborted socket no longer gives its peer address.
    noteRefusal(reason, HTTPConnection::normalizedPeer(socket->peerAddress()));
    socket->abort();
    socket->deleteLater();
}

// Of 40 refusals within a minute, the first is logged with its reason and peer, and the other 39
// only raise m_refusedInWindow. summarizeRefusals() then logs 39 and keeps the window open; a
// minute without refusals closes it, and the next one is logged in full again.
void Server::noteRefusal(const char *reason, const QHostAddress &peer)
{
    if (m_refusalWindowOpen) {
        ++m_refusedInWindow;
        return;
    }
    qCInfo(lcServer).nospace().noquote() << reason << "; refusing " << peer.toString();
    m_refusalWindowOpen = true;
    m_refusedInWindow = 0;
    m_clock.schedule(refusalLogInterval, this, [this] { summarizeRefusals(); });
}

void Server::summarizeRefusals()
{
    if (m_refusedInWindow == 0) {
        m_refusalWindowOpen = false;
        return;
    }
    qCInfo(lcServer) << m_refusedInWindow << "more connections or streams refused in the last minute";
    m_refusedInWindow = 0;
    m_clock.schedule(refusalLogInterval, this, [this] { summarizeRefusals(); });
}

void Server::connectionClosed(HTTPConnection *connection)
{
    // A second report for the same connection finds no entry and stops here, before another
    // deleteLater() or count signal. Deletion is deferred because this runs inside the
    // connection's own close callback.
    if (m_connections.erase(connection->id()) == 0)
        return;
    m_events.removeStream(connection);
    connection->deleteLater();
    Q_EMIT connectionCountChanged();
}

void Server::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void Server::setAnnounced(bool announced)
{
    if (m_announced == announced)
        return;
    m_announced = announced;
    Q_EMIT isAnnouncedChanged();
}

} // namespace brimtile
