#include "http/server.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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
    if (m_publisher)
        m_publisher->setOnChange([this](bool announced) { setAnnounced(announced); });
}

Server::~Server()
{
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
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(m_options.address, port)) {
        qCDebug(lcServer) << "port" << port << "unavailable:" << listener->errorString();
        listenFailed(port);
        return;
    }
    const quint16 actual = listener->serverPort();
    connect(listener.get(), &QTcpServer::newConnection, this, &Server::acceptPending);
    connect(listener.get(), &QTcpServer::acceptError, this, [this, generation, port](QAbstractSocket::SocketError error) {
        if (generation != m_listenerGeneration || !m_listener)
            return;
        if (error == QAbstractSocket::SocketResourceError || error == QAbstractSocket::TemporaryError) {
            // Out of descriptors for a moment: try again shortly.
            QTimer::singleShot(100, m_listener.get(), [this, generation] {
                if (generation == m_listenerGeneration && m_listener)
                    m_listener->resumeAccepting();
            });
            return;
        }
        qCWarning(lcServer) << "listener on port" << port << "failed:" << m_listener->errorString();
        m_listener.reset();
        listenFailed(port);
    });
    m_listener = std::move(listener);
    // Readiness is reported from the event loop, like any listener report.
    QTimer::singleShot(0, this, [this, generation, actual] { listenerReady(generation, actual); });
}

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
        qCInfo(lcServer) << "too many connections; refusing" << socket->peerAddress();
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto *connection = new HTTPConnection(socket, m_clock, m_options.connectionLimits, this);
    connection->setResponder(m_responder);
    connection->setOnStream([this](HTTPConnection *c, const QString &deviceID) { m_events.addStream(c, deviceID); });
    connection->setOnClose([this](HTTPConnection *c) { connectionClosed(c); });
    m_connections.emplace(connection->id(), connection);
    Q_EMIT connectionCountChanged();
    connection->start();
}

void Server::connectionClosed(HTTPConnection *connection)
{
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
