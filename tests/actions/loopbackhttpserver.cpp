/*
 * Answers HTTP requests on the loopback interface from a table of prepared answers and keeps a
 * record of what was asked. Each connection has its own buffer, which grows until a whole request
 * is in it; the request is recorded before its answer is chosen, so one that gets silence is
 * listed too. Everything runs from socket signals, so the thread needs a running event loop, and
 * an answer must be set before its request arrives.
 */
#include "actions/loopbackhttpserver.h"

#include <memory>

#include <QTcpSocket>

namespace brimtile::test {

LoopbackHttpServer::LoopbackHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->setParent(this);
            serve(socket);
        }
    });
}

QByteArray LoopbackHttpServer::url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(port()) + path;
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Names were lowered above, so any spelling of Content-Length is found; without one the
        // request ends at the blank line.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a length of 5, 69 bytes are
        // needed. Until then the buffer is kept and parsed afresh on the next readyRead.
        if (buffer->size() < headerEnd + 4 + length)
            return;
        request.body = buffer->mid(headerEnd + 4, length);
        buffer->clear();
        m_requests << request;
        // A path with no prepared answer gets the default one, status 200.
        const Answer answer = m_answers.value(request.path);
        if (answer.silent)
            return;
        if (answer.notHttp) {
            socket->write("SSH-2.0-OpenSSH_9.2\r\n");
            socket->disconnectFromHost();
            return;
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
        if (answer.endlessBody) {
            socket->write(response + "Content-Length: 1000000000\r\n\r\n" + QByteArray(256 * 1024, 'x'));
            return;
        }
        if (!answer.location.isEmpty())
            response += "Location: " + answer.location + "\r\n";
        response += "Content-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(response);
        socket->disconnectFromHost();
    });
}

} // namespace brimtile::test
