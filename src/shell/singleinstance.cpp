#include "shell/singleinstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "shell/shelllogging.h"

namespace brimtile {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 5000;
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("brimtile.instance"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("brimtile-%1.instance").arg(::getuid()));
}

SingleInstance::Role SingleInstance::claim()
{
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a lock whose process is gone is taken over
    if (!lock.tryLock(10000)) {
        qCWarning(lcShell) << "could not take the start lock" << lock.fileName() << "; running without the one-app guard";
        return Role::Alone;
    }
    switch (handOver()) {
    case HandOver::Done:
        return Role::HandedOver;
    case HandOver::Unanswered:
        return Role::Unanswered;
    case HandOver::NoOne:
        break;
    }

    // Nobody answers: whatever socket file is left belongs to a process that
    // is gone.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qCWarning(lcShell).noquote() << "could not listen on" << m_path << ":" << m_server->errorString()
                                     << "; running without the one-app guard";
        delete m_server;
        m_server = nullptr;
        return Role::Alone;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
    return Role::Primary;
}

SingleInstance::HandOver SingleInstance::handOver()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return HandOver::NoOne;
    socket.write(kReopen);
    if (!socket.waitForBytesWritten(kReplyTimeoutMs))
        return HandOver::Unanswered;
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(kReplyTimeoutMs))
        reply += socket.readAll();
    if (reply != kDone) {
        qCWarning(lcShell) << "the running app did not confirm the hand-over";
        return HandOver::Unanswered;
    }
    qCInfo(lcShell) << "the app is already running; asked it to show its window";
    return HandOver::Done;
}

void SingleInstance::acceptPending()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line == kReopen) {
                socket->write(kDone);
                socket->flush();
                Q_EMIT reopenRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace brimtile
