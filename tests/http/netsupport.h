#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

#include "http/httpresponse.h"
#include "base/jsoncoding.h"
#include "http/server.h"

namespace brimtile::test {

// A raw TCP client driven from the test's event loop (the server runs in the
// same thread, so nothing may block).
class RawClient {
public:
    explicit RawClient(quint16 port, const QHostAddress &host = QHostAddress::LocalHost,
                       const QHostAddress &bindTo = QHostAddress());
    bool connected() const;
    void send(const QByteArray &bytes);
    // Stops sending (half close); the client still reads.
    void finishSending();
    // Runs the event loop until the server closes the connection or timeout.
    bool waitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitFor(const QByteArray &needle, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool isClosed() const;
    QByteArray received();
    QTcpSocket &socket() { return *m_socket; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
};

// A peer on a plain non-blocking socket, for what a QTcpSocket will not do:
// a small receive buffer that stays full, and a reset instead of a close.
class PosixPeer {
public:
    // receiveBuffer > 0 sets SO_RCVBUF before connecting.
    explicit PosixPeer(quint16 port, int receiveBuffer = 0);
    ~PosixPeer();
    PosixPeer(const PosixPeer &) = delete;
    PosixPeer &operator=(const PosixPeer &) = delete;

    bool connected() const { return m_connected; }
    // Writes what the kernel takes, turning the event loop meanwhile, until
    // everything went or nothing more went for a while; the bytes written.
    qint64 sendWhatFits(const QByteArray &bytes);
    // Reads until at least count bytes came or timeout passed; the bytes read.
    qint64 readAtLeast(qint64 count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Leaves with a reset (SO_LINGER 0), whatever is still unread.
    void reset();

private:
    int m_fd = -1;
    bool m_connected = false;
};

// The answer a test responder gives: what the connection handed over.
HTTPResponse echoResponse(const QString &method, const QString &path, const QString &peer, qsizetype bodyBytes);

// A responder that answers every request with echoResponse; a path starting
// with "/events/" opens an event stream for the device named after it.
Server::Responder echoResponder();

// The head an event stream's client reads first.
HTTPResponse eventStreamResponse(const QString &deviceID);

// Runs a program to its end without blocking the event loop.
struct ProcessResult {
    int exitCode = -1;
    bool started = false;
    QByteArray out;
    QByteArray err;
};
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20),
                         const QStringList &extraEnvironment = {});

// One server-sent event or comment as a client reads it.
struct SseItem {
    QString event;   // empty for a comment
    QByteArray data; // the data line, or the comment text
    bool comment = false;
};
// Splits a stream's bytes after the head into its events and comments; what
// is left incomplete at the end stays in rest.
std::vector<SseItem> parseSse(const QByteArray &bytes, QByteArray *rest = nullptr);

// The bytes after the response head (after the first blank line).
QByteArray afterHead(const QByteArray &response);

} // namespace brimtile::test
