#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

namespace brimtile::test {

// A small HTTP/1.1 server on 127.0.0.1 (a free port) that records each
// request and answers by path: a status with an empty body, a redirect, an
// answer in another protocol, or nothing at all (a silent server).
class LoopbackHttpServer final : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Answer {
        int status = 200;
        QByteArray location; // sent with a redirect status
        bool silent = false;
        bool endlessBody = false; // announces a huge body and never finishes it
        bool notHttp = false;     // answers with a line of another protocol and closes
    };

    LoopbackHttpServer();

    quint16 port() const { return m_server.serverPort(); }
    QByteArray url(const QByteArray &path) const;

    void answer(const QByteArray &path, Answer answer) { m_answers.insert(path, answer); }

    const QList<Request> &requests() const { return m_requests; }
    int connections() const { return m_connections; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
    int m_connections = 0;
};

} // namespace brimtile::test
