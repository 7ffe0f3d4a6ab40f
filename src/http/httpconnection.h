#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include "http/httprequest.h"
#include "http/httpresponse.h"

class QTcpSocket;

namespace brimtile {

class Clock;

// One accepted TCP connection: it reads one request (at most 65,536 bytes per
// read), hands it to the responder with the peer's address, writes the
// answer in one write and closes. Only an event stream stays open after its
// answer: then incoming bytes are read and dropped and the event hub writes
// frames through send().
class HTTPConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HTTPConnection)

public:
    // Hands the answer back to the connection, at once or later, on the main
    // thread. Only the first call counts; a call after the connection closed
    // is dropped.
    using Reply = std::function<void(HTTPResponse)>;

    // The router's side: one complete request and the peer's address (never
    // null; an IPv4 peer is always given as IPv4, also on a dual-stack
    // listener). A response with eventStreamDeviceID set turns the connection
    // into that device's event stream.
    using Responder = std::function<void(const HTTPRequest &request, const QHostAddress &peer, Reply reply)>;

    struct Limits {
        // No complete request within this time of the accept: closed without
        // an answer.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
        // An answer whose writing makes no progress for this long (a peer
        // that stops reading) is given up and the connection closed. Event
        // streams are bounded by their backlog instead.
        std::chrono::milliseconds writeTimeout = std::chrono::seconds(30);
        // An event stream whose unsent bytes would pass this is closed as a
        // failed write.
        qint64 maxStreamBacklog = 1 << 20;
        // After an early 400 or 413 the connection stops sending and reads and
        // drops what the client still sends, for at most this long, so that
        // the client gets the answer before the close.
        std::chrono::milliseconds lingerTime = std::chrono::seconds(2);
    };

    static constexpr qint64 readChunk = 65536;

    // Takes ownership of the connected socket.
    HTTPConnection(QTcpSocket *socket, Clock &clock, Limits limits, QObject *parent = nullptr);
    ~HTTPConnection() override;

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Called once the event-stream answer has been written.
    void setOnStream(std::function<void(HTTPConnection *, const QString &deviceID)> onStream)
    {
        m_onStream = std::move(onStream);
    }
    // Called once, when the connection closes for any reason.
    void setOnClose(std::function<void(HTTPConnection *)> onClose) { m_onClose = std::move(onClose); }
    // Asked before an event-stream answer is written: false answers 503
    // "unavailable" instead and the connection closes.
    void setStreamAdmission(std::function<bool(const QString &deviceID)> admit) { m_admitStream = std::move(admit); }

    // Starts reading and the request timeout.
    void start();

    // Writes bytes on an event stream unless the connection is finished; closes
    // after the write when closing is set or when the write fails.
    void send(const QByteArray &bytes, bool closing);

    // Closes at once; calls onClose the first time.
    void close();

    quint64 id() const { return m_id; }
    bool isFinished() const { return m_finished; }
    bool hasRequest() const { return m_hasRequest; }
    // The peer's address as captured at accept (IPv4-mapped given as IPv4);
    // null when the socket could not tell.
    QHostAddress peerAddress() const { return m_peer; }
    QString eventStreamDeviceID() const { return m_deviceID; }

    // An IPv4-mapped IPv6 address as the IPv4 address; an address that names
    // no peer (null, unspecified, not IP) as null; others unchanged.
    static QHostAddress normalizedPeer(const QHostAddress &address);

private:
    void readAvailable();
    void peerFinished(bool socketFailed);
    void holdInput();
    void resumeInput();
    void watchWrite(std::chrono::milliseconds wait);
    void handleParse(const HTTPRequest::Parse &parse);
    void respond(const HTTPRequest &request);
    void writeResponse(const HTTPResponse &response, bool early);
    void bytesWritten();
    void responseSent(bool ok);
    void startLingering();
    void writeFailed();

    enum class Phase { Reading, Responding, Stream, Lingering };

    QTcpSocket *m_socket;
    Clock &m_clock;
    Limits m_limits;
    quint64 m_id;
    QHostAddress m_peer;
    Responder m_responder;
    std::function<void(HTTPConnection *, const QString &)> m_onStream;
    std::function<void(HTTPConnection *)> m_onClose;
    std::function<bool(const QString &)> m_admitStream;

    Phase m_phase = Phase::Reading;
    QByteArray m_buffer;
    bool m_hasRequest = false;
    bool m_finished = false;
    bool m_eventStream = false;
    QString m_deviceID;

    // The answer being written.
    bool m_writingResponse = false;
    bool m_earlyAnswer = false;
    std::optional<QString> m_pendingStreamDevice;
    qint64 m_lastWriteProgressMs = 0;
    bool m_closeAfterFlush = false;
};

} // namespace brimtile
