#include "shell/singleinstance.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include "shell/shelllogging.h"

namespace brimtile {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 5000;
const QByteArray kReopen = QByteArrayLiteral("reopen");
constexpr qsizetype kMaxLine = 320;
const QByteArray kDone = QByteArrayLiteral("ok\n");
const QString kSocketName = QStringLiteral("brimtile.instance");

// Whether path is a folder that only this user can enter: a real folder, not
// a link, owned by this user, with mode 0700. With create, a missing one is
// made so (its parents with the default mode). A folder someone else made,
// or left open, is never used: another user could answer in our place or
// hold our lock.
bool isPrivateFolder(const QString &path, bool create)
{
    const QByteArray name = QFile::encodeName(path);
    if (create) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (::mkdir(name.constData(), 0700) == 0)
            ::chmod(name.constData(), 0700); // whatever the umask took away
    }
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
}

} // namespace

QByteArray SingleInstance::activationTokenOf(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 256)
        return {};
    for (const char c : text) {
        if (c < '!' || c > '~')
            return {};
    }
    return text;
}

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
    if (!runtime.isEmpty() && isPrivateFolder(runtime, false))
        return QDir(runtime).filePath(kSocketName);
    const QString temporary = QDir(QDir::tempPath()).filePath(QStringLiteral("brimtile-%1").arg(::getuid()));
    if (isPrivateFolder(temporary, true))
        return QDir(temporary).filePath(kSocketName);
    const QString cache = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                              .filePath(QStringLiteral("brimtile-instance"));
    qCWarning(lcShell) << temporary << "is not a private folder of this user; the one-app guard uses" << cache;
    if (isPrivateFolder(cache, true))
        return QDir(cache).filePath(kSocketName);
    qCWarning(lcShell) << cache << "is not a private folder of this user either";
    return {};
}

SingleInstance::Role SingleInstance::claim(const QByteArray &activationToken)
{
    if (m_path.isEmpty()) {
        qCWarning(lcShell) << "no private folder for the start lock; running without the one-app guard";
        return Role::Alone;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // a lock whose process is gone is taken over
    if (!lock.tryLock(10000)) {
        qCWarning(lcShell) << "could not take the start lock" << lock.fileName() << "; running without the one-app guard";
        return Role::Alone;
    }
    switch (handOver(activationToken)) {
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

SingleInstance::HandOver SingleInstance::handOver(const QByteArray &activationToken)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return HandOver::NoOne;
    // "reopen", with the launcher's activation token when it gave one, so
    // that the running app's window may take the focus in its place.
    const QByteArray token = activationTokenOf(activationToken);
    socket.write(token.isEmpty() ? kReopen + '\n' : kReopen + ' ' + token + '\n');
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
                if (socket->bytesAvailable() > kMaxLine)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxLine).chopped(1);
            const QByteArray token = line.startsWith(kReopen + ' ') ? activationTokenOf(line.mid(kReopen.size() + 1)) : QByteArray();
            if (line == kReopen || !token.isEmpty()) {
                socket->write(kDone);
                socket->flush();
                Q_EMIT reopenRequested(token);
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace brimtile
