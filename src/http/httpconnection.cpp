#include "http/httpconnection.h"

#include <atomic>
#include <memory>

#include <sys/socket.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>

#include "http/localnetwork.h"
#include "base/clock.h"
#include "base/translations.h"

Q_LOGGING_CATEGORY(lcConnection, "marlo.brimtile.net")

namespace brimtile {

namespace {
std::atomic<quint64> nextConnectionID {1};

// An answer's message in the user's language (the Portuguese text is its key).
QString text(const char *portuguese)
{
    return Translations::localized(QString::fromUtf8(portuguese));
}
} // namespace

HTTPConnection::HTTPConnection(QTcpSocket *socket, Clock &clock, Limits limits, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_clock(clock)
    , m_limits(limits)
    , m_id(nextConnectionID++)
    , m_peer(normalizedPeer(socket->peerAddress()))
{
    m_socket->setParent(this);
    // Qt reads from the kernel at most one chunk ahead of us.
    m_socket->setReadBufferSize(readChunk);
    // Every answer and every event frame goes out at once, without Nagle's wait.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

HTTPConnection::~HTTPConnection()
{
    if (m_socket)
        m_socket->disconnect(this);
}

QHostAddress HTTPConnection::normalizedPeer(const QHostAddress &address)
{
    // No TCP peer has the unspecified address; Qt gives it for a socket of
    // another family. Such a peer is unknown.
    if (address.isNull() || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6
        || (address.protocol() != QAbstractSocket::IPv4Protocol && address.protocol() != QAbstractSocket::IPv6Protocol))
        return QHostAddress();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool ok = false;
        const quint32 v4 = address.toIPv4Address(&ok);
        if (ok)
            return QHostAddress(v4);
    }
    return address;
}

void HTTPConnection::start()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &HTTPConnection::readAvailable);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HTTPConnection::bytesWritten);
    connect(m_socket, &QTcpSocket::readChannelFinished, this, [this] { peerFinished(false); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { peerFinished(true); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { peerFinished(true); });

    m_clock.schedule(m_limits.requestTimeout, this, [this] {
        if (!m_hasRequest && !m_finished) {
            qCDebug(lcConnection) << "no request in time from" << m_peer;
            close();
        }
    });
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        close();
        return;
    }
    readAvailable();
}

void HTTPConnection::readAvailable()
{
    if (m_finished)
        return;
    switch (m_phase) {
    case Phase::Reading:
        while (!m_finished && m_phase == Phase::Reading && m_socket->bytesAvailable() > 0) {
            const QByteArray chunk = m_socket->read(readChunk);
            if (chunk.isEmpty())
                break;
            m_buffer += chunk;
            handleParse(HTTPRequest::parse(m_buffer));
        }
        return;
    case Phase::Responding:
        // Nothing more is read until the answer is out.
        return;
    case Phase::Stream:
        while (m_socket->bytesAvailable() > 0)
            m_socket->read(readChunk);
        return;
    case Phase::Lingering:
        // Drained until the peer ends or the linger time is up: closing with
        // unread bytes would reset the connection and could take the early
        // answer away from a client that is still sending.
        while (!m_finished && m_socket->bytesAvailable() > 0)
            m_socket->read(readChunk);
        return;
    }
}

void HTTPConnection::peerFinished(bool socketFailed)
{
    if (m_finished)
        return;
    switch (m_phase) {
    case Phase::Reading:
        readAvailable();
        if (!m_finished && m_phase == Phase::Reading)
            close(); // ended before a complete request: no answer
        return;
    case Phase::Responding:
        // The end of the peer's input after its request does not cancel the
        // answer (a client may shut down its sending side and wait). A socket
        // error or disconnect does: the answer can no longer go out, whatever
        // Qt still holds of it (an aborted socket drops its unsent bytes).
        if (socketFailed || m_socket->state() != QAbstractSocket::ConnectedState)
            close();
        return;
    case Phase::Stream:
    case Phase::Lingering:
        close();
        return;
    }
}

void HTTPConnection::handleParse(const HTTPRequest::Parse &parse)
{
    switch (parse.outcome) {
    case HTTPRequest::Parse::Outcome::Incomplete:
        return;
    case HTTPRequest::Parse::Outcome::Invalid:
        m_hasRequest = true;
        m_buffer.clear();
        writeResponse(HTTPResponse::error(QStringLiteral("bad_request"), text("Requisição inválida."), 400), true);
        return;
    case HTTPRequest::Parse::Outcome::TooLarge:
        m_hasRequest = true;
        m_buffer.clear();
        writeResponse(HTTPResponse::error(QStringLiteral("too_large"), text("Requisição grande demais."), 413), true);
        return;
    case HTTPRequest::Parse::Outcome::Complete:
        m_hasRequest = true;
        m_buffer.clear();
        holdInput();
        respond(parse.request);
        return;
    }
}

void HTTPConnection::holdInput()
{
    // Qt reads ahead from the kernel only while its own buffer has room; one
    // byte left there (put back when the buffer is empty) stops it. So the
    // end of the peer's input is not taken up while the answer is pending:
    // Qt would end the whole socket on it, and a client that shut down only
    // its sending side would lose its answer.
    if (m_socket->bytesAvailable() == 0)
        m_socket->ungetChar('\0');
    m_socket->setReadBufferSize(1);
}

void HTTPConnection::resumeInput()
{
    m_socket->setReadBufferSize(readChunk);
}

void HTTPConnection::respond(const HTTPRequest &request)
{
    m_phase = Phase::Responding;
    if (m_peer.isNull()) {
        // A peer the socket cannot name is never taken for a local one.
        writeResponse(LocalNetwork::refusal(), false);
        return;
    }
    if (!m_responder) {
        qCWarning(lcConnection) << "no responder for a request; closing";
        close();
        return;
    }
    QPointer<HTTPConnection> self(this);
    auto answered = std::make_shared<bool>(false);
    m_responder(request, m_peer, [self, answered](HTTPResponse response) {
        if (*answered)
            return;
        *answered = true;
        if (!self || self->m_finished)
            return;
        if (response.eventStreamDeviceID && self->m_admitStream && !self->m_admitStream(*response.eventStreamDeviceID)) {
            response = HTTPResponse::error(QStringLiteral("unavailable"),
                                           text("O Brimtile já atende decks demais. Tente de novo daqui a pouco."), 503);
        }
        self->writeResponse(response, false);
    });
}

void HTTPConnection::writeResponse(const HTTPResponse &response, bool early)
{
    if (m_finished)
        return;
    m_phase = Phase::Responding;
    m_earlyAnswer = early;
    m_pendingStreamDevice = response.eventStreamDeviceID;
    m_writingResponse = true;
    // The whole answer in one write.
    const QByteArray bytes = response.serialized();
    if (m_socket->write(bytes) != bytes.size()) {
        responseSent(false);
        return;
    }
    if (m_socket->bytesToWrite() == 0) {
        responseSent(true);
        return;
    }
    m_lastWriteProgressMs = m_clock.monotonicMs();
    watchWrite(m_limits.writeTimeout);
}

void HTTPConnection::watchWrite(std::chrono::milliseconds wait)
{
    m_clock.schedule(wait, this, [this] {
        if (m_finished || !m_writingResponse)
            return;
        const std::chrono::milliseconds idle(m_clock.monotonicMs() - m_lastWriteProgressMs);
        if (idle < m_limits.writeTimeout) {
            watchWrite(m_limits.writeTimeout - idle);
            return;
        }
        qCInfo(lcConnection) << "answer to" << m_peer << "made no progress for" << idle.count() << "ms; closing";
        close();
    });
}

void HTTPConnection::bytesWritten()
{
    if (m_finished)
        return;
    if (m_writingResponse)
        m_lastWriteProgressMs = m_clock.monotonicMs();
    if (m_socket->bytesToWrite() > 0)
        return;
    if (m_writingResponse) {
        responseSent(true);
        return;
    }
    if (m_closeAfterFlush)
        close();
}

void HTTPConnection::responseSent(bool ok)
{
    if (m_finished)
        return;
    m_writingResponse = false;
    if (!ok) {
        close();
        return;
    }
    if (m_pendingStreamDevice) {
        m_eventStream = true;
        m_deviceID = *m_pendingStreamDevice;
        m_phase = Phase::Stream;
        if (m_onStream)
            m_onStream(this, m_deviceID);
        // Read on, so that the peer's closing is noticed.
        if (!m_finished) {
            resumeInput();
            readAvailable();
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                close();
        }
        return;
    }
    if (m_earlyAnswer) {
        startLingering();
        return;
    }
    close();
}

void HTTPConnection::startLingering()
{
    m_phase = Phase::Lingering;
    const qintptr fd = m_socket->socketDescriptor();
    if (fd < 0 || m_socket->state() != QAbstractSocket::ConnectedState) {
        close();
        return;
    }
    ::shutdown(static_cast<int>(fd), SHUT_WR);
    m_clock.schedule(m_limits.lingerTime, this, [this] { close(); });
    resumeInput();
    readAvailable();
}

void HTTPConnection::send(const QByteArray &bytes, bool closing)
{
    // After a closing frame (a revocation) nothing more goes out, even while
    // that frame still waits to be written.
    if (m_finished || !m_eventStream || m_closeAfterFlush)
        return;
    if (m_socket->bytesToWrite() + bytes.size() > m_limits.maxStreamBacklog) {
        qCInfo(lcConnection) << "event stream of" << m_peer << "falls behind; closing";
        writeFailed();
        return;
    }
    if (m_socket->write(bytes) != bytes.size()) {
        writeFailed();
        return;
    }
    if (closing) {
        m_closeAfterFlush = true;
        if (m_socket->bytesToWrite() == 0) {
            close();
            return;
        }
        // A peer that stops reading does not keep a closing stream open.
        m_clock.schedule(m_limits.lingerTime, this, [this] { close(); });
    }
}

void HTTPConnection::writeFailed()
{
    close();
}

void HTTPConnection::close()
{
    if (m_finished)
        return;
    m_finished = true;
    m_socket->disconnect(this);
    m_socket->abort();
    if (m_onClose)
        m_onClose(this);
}

} // namespace brimtile
