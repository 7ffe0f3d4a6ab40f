#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include "http/eventhub.h"
#include "http/httpconnection.h"

class QTcpServer;

namespace brimtile {

class Clock;
class ServicePublisher;

// The listener's state as the windows show it.
struct ServerStatus {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(quint16 port MEMBER port)

public:
    enum class Kind {
        Stopped,  // not started yet
        Starting, // the first listener is being set up
        Running,  // ready on port
        Failed,   // no port of the range could be opened
    };
    Q_ENUM(Kind)

    Kind kind = Kind::Stopped;
    quint16 port = 0; // only for Running

    static ServerStatus stopped() { return {}; }
    static ServerStatus starting() { return {Kind::Starting, 0}; }
    static ServerStatus running(quint16 port) { return {Kind::Running, port}; }
    static ServerStatus failed() { return {Kind::Failed, 0}; }

    bool isRunning() const { return kind == Kind::Running; }
    friend bool operator==(const ServerStatus &, const ServerStatus &) = default;
};

// The deck server's network side: a TCP listener on the first free port of
// its range, announced over DNS-SD, whose connections each carry one request
// to the responder (the router) and one answer; event streams stay open and
// are held by the event hub.
class Server final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Server)
    Q_PROPERTY(brimtile::ServerStatus status READ status NOTIFY statusChanged FINAL)
    Q_PROPERTY(bool isAnnounced READ isAnnounced NOTIFY isAnnouncedChanged FINAL)
    Q_PROPERTY(int connectionCount READ connectionCount NOTIFY connectionCountChanged FINAL)

public:
    using Status = ServerStatus;
    using Responder = HTTPConnection::Responder;

    // Refused connections are logged at most once per this interval.
    static constexpr std::chrono::milliseconds refusalLogInterval = std::chrono::minutes(1);
    // After an accept failed for one peer, the listener takes new peers
    // again this much later, so that a lasting shortage does not spin.
    static constexpr std::chrono::milliseconds kAcceptPause{100};

    struct Options {
        // The ports tried in order; 0 for both lets the system pick one.
        quint16 firstPort = 7272;
        quint16 lastPort = 7292;
        QHostAddress address = QHostAddress::Any; // both IPv4 and IPv6
        // At most this many open connections; more are refused by closing.
        int maxConnections = 256;
        // At most this many from one peer address, so that one device cannot
        // take every slot from the others.
        int maxConnectionsPerAddress = 32;
        HTTPConnection::Limits connectionLimits;
        EventHub::Limits streamLimits;
        // The DNS-SD service; the TXT record comes from the computer identity.
        QByteArray serviceType = QByteArrayLiteral("_brimtile._tcp");
        std::vector<std::pair<QByteArray, QByteArray>> txtRecord;
    };

    // publisher may be null (no announcement). Neither clock nor publisher is
    // owned; both must outlive the server.
    Server(Options options, Clock &clock, ServicePublisher *publisher, QObject *parent = nullptr);
    ~Server() override;

    void setResponder(Responder responder) { m_responder = std::move(responder); }

    // From stopped or failed: starting, then the range is tried from its first
    // port. In any other state nothing happens.
    void start();

    Status status() const { return m_status; }
    bool isAnnounced() const { return m_announced; }
    int connectionCount() const { return static_cast<int>(m_connections.size()); }

    EventHub &events() { return m_events; }
    const Options &options() const { return m_options; }

Q_SIGNALS:
    void statusChanged();
    void isAnnouncedChanged();
    void connectionCountChanged();

private:
    void listen(quint16 port);
    void listenFailed(quint16 port);
    void listenerReady(quint64 generation, quint16 port);
    void acceptPending();
    void acceptFailed(quint64 generation, quint16 port);
    void accept(class QTcpSocket *socket);
    void refuse(class QTcpSocket *socket, const char *reason);
    void noteRefusal(const char *reason, const QHostAddress &peer);
    void summarizeRefusals();
    void connectionClosed(HTTPConnection *connection);
    void setStatus(Status status);
    void setAnnounced(bool announced);

    Options m_options;
    Clock &m_clock;
    ServicePublisher *m_publisher;
    EventHub m_events;
    Responder m_responder;
    Status m_status;
    bool m_announced = false;
    bool m_limitRaised = false;
    std::unique_ptr<QTcpServer> m_listener;
    quint64 m_listenerGeneration = 0;
    std::map<quint64, HTTPConnection *> m_connections;
    // Refused connections are logged one line a minute at most: the first at
    // once, then a count.
    bool m_refusalWindowOpen = false;
    int m_refusedInWindow = 0;
};

} // namespace brimtile
