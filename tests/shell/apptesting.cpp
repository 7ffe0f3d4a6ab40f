/*
 * Runs the app as a separate process and deals with it from outside: through its standard error,
 * signals, HTTP and /proc. An AppUnderTest prepares folders and an environment once; each launch()
 * starts a fresh process in them, so what one run wrote is there for the next. Standard error
 * gathers in one buffer, where start() finds the listening port and waitForLog() other lines.
 * seedDevice() writes into the same folders, ahead of the launch.
 */
#include "shell/apptesting.h"

#include <csignal>
#include <random>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

#include "base/tokens.h"
#include "pairing/pairing.h"
#include "support/testsupport.h"

namespace brimtile::test {

// The probe socket closes at the end of each attempt, so the port returned was free a moment ago
// but is not reserved. Fifty failed attempts give 0.
quint16 probeFirstPort()
{
    std::random_device device;
    std::uniform_int_distribution<int> pick(20000, 60000);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto first = static_cast<quint16>(pick(device));
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, first))
            return first;
    }
    return 0;
}

AppUnderTest::AppUnderTest(QString executable)
    : m_executable(std::move(executable))
    , m_firstPort(probeFirstPort())
{
    for (const char *sub : {"home", "data", "config", "cache", "runtime"})
        QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // m_env starts empty, not as a copy of the test's environment, so no display or session bus
    // variable of the desktop reaches the app unless a test adds it through environment().
    m_env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    m_env.insert(QStringLiteral("HOME"), home());
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("AVAHI_COMPAT_NOWARN"), QStringLiteral("1"));
    m_env.insert(QStringLiteral("BRIMTILE_FIRST_PORT"), QString::number(m_firstPort));
}

// Waits after the kill so that the app no longer writes to m_root when that folder is removed,
// which happens after this body.
AppUnderTest::~AppUnderTest()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool AppUnderTest::launch()
{
    // The listening line of an earlier run must not stay in the buffer, or start() would take the
    // old port from it.
    m_err.clear();
    m_port = 0;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_env);
    m_process->setWorkingDirectory(home());
    m_process->start(m_executable, {});
    return m_process->waitForStarted(5000);
}

bool AppUnderTest::start()
{
    if (!launch())
        return false;
    static const QRegularExpression listening(QStringLiteral("deck server listening on port (\\d+)"));
    // The wait also ends when the process dies, so a failed startup shows without the full 15
    // seconds; for that reason the port is tested again afterwards.
    const bool ok = waitUntil(
        [this] {
            const auto match = listening.match(QString::fromUtf8(errorOutput()));
            if (match.hasMatch())
                m_port = static_cast<quint16>(match.captured(1).toUInt());
            return m_port != 0 || m_process->state() == QProcess::NotRunning;
        },
        std::chrono::seconds(15));
    return ok && m_port != 0;
}

std::optional<int> AppUnderTest::startSecond(QByteArray *err, const QStringList &arguments, QByteArray *out)
{
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.setWorkingDirectory(home());
    second.start(m_executable, arguments);
    if (!second.waitForStarted(5000))
        return std::nullopt;
    // The first process answers from its event loop, so keep it turning.
    const bool ended = waitUntil([&second] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(15));
    if (!ended) {
        second.kill();
        second.waitForFinished(5000);
        return std::nullopt;
    }
    if (err)
        *err = second.readAllStandardError();
    if (out)
        *out = second.readAllStandardOutput();
    if (second.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return second.exitCode();
}

QString AppUnderTest::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Reading takes the bytes out of the process, so they are kept in m_err; a line that arrives in
// two pieces is whole at the next call.
QByteArray AppUnderTest::errorOutput()
{
    if (m_process)
        m_err += m_process->readAllStandardError();
    return m_err;
}

// Counts from the launch on, not from this call: to wait for a second occurrence, pass 2.
bool AppUnderTest::waitForLog(const QByteArray &needle, int count, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return errorOutput().count(needle) >= count; }, timeout);
}

std::optional<int> AppUnderTest::stop(int signalNumber)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return std::nullopt;
    ::kill(static_cast<pid_t>(m_process->processId()), signalNumber);
    if (!m_process->waitForFinished(10000))
        return std::nullopt;
    errorOutput();
    // An app that the signal itself kills counts as crashed and gives nothing; an exit code comes
    // only from one that handles the signal and exits.
    if (m_process->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process->exitCode();
}

std::optional<int> AppUnderTest::waitForExit(std::chrono::milliseconds timeout)
{
    if (!m_process)
        return std::nullopt;
    // Keep the test's own event loop turning: the app may be waiting on it.
    waitUntil([this] { return m_process->state() == QProcess::NotRunning; }, timeout);
    if (m_process->state() != QProcess::NotRunning)
        return std::nullopt;
    errorOutput();
    if (m_process->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process->exitCode();
}

bool AppUnderTest::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 AppUnderTest::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool AppUnderTest::breakListener(quint16 port)
{
    const qint64 pid = processId();
    if (pid <= 0)
        return false;
    // The listening socket's inode, from the process's own view of TCP.
    const QString wanted = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    // The kernel writes ports as four upper-case hex digits, so 23456 is looked for as ":5BA0". A
    // socket that takes both IPv6 and IPv4 is listed in tcp6 only, hence the two tables.
    QString inode;
    for (const char *table : {"tcp6", "tcp"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // simplified() collapses the column padding, so the indexes hold; state 0A is a
            // listening socket. The heading and the empty last line match nothing.
            const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
            // sl local remote st tx:rx tr:when retrnsmt uid timeout inode
            if (fields.size() > 9 && fields.at(1).endsWith(wanted) && fields.at(3) == QLatin1String("0A"))
                inode = fields.at(9);
        }
        if (!inode.isEmpty())
            break;
    }
    if (inode.isEmpty())
        return false;
    const QString target = QStringLiteral("socket:[%1]").arg(inode);
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    int remoteFd = -1;
    for (const QString &name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[64] = {};
        const auto n = ::readlink(QFile::encodeName(fds.filePath(name)).constData(), link, sizeof link - 1);
        if (n > 0 && QLatin1String(link, n) == target)
            remoteFd = name.toInt();
    }
    if (remoteFd < 0)
        return false;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (pidfd < 0)
        return false;
    // This gives a duplicate of the app's descriptor for the same socket. shutdown() acts on the
    // socket itself, so the app's side stops listening too; closing the duplicate alone would
    // change nothing there. The kernel may refuse the copy for lack of permission.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, remoteFd, 0));
    ::close(pidfd);
    if (fd < 0)
        return false;
    const bool stopped = ::shutdown(fd, SHUT_RDWR) == 0;
    ::close(fd);
    return stopped;
}

CurlResult curl(const QStringList &arguments)
{
    QProcess process;
    // "-D -" puts the headers on standard output ahead of the body, to be split below. curl's own
    // limit of 10 seconds ends it before the 15 seconds waited here.
    QStringList args{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("10"),
                     QStringLiteral("-D"), QStringLiteral("-")};
    args += arguments;
    process.start(QStringLiteral("curl"), args);
    CurlResult result;
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    // The last header block (after any 100 Continue) ends at the first blank
    // line that is followed by the body.
    qsizetype start = 0;
    // With a "100 Continue" block followed by a "200 OK" block, the first pass takes the 100 block
    // as headers and moves start past its blank line; the second overwrites headers and body with
    // those of the 200.
    for (;;) {
        const qsizetype end = out.indexOf("\r\n\r\n", start);
        if (end < 0) {
            result.headers = out.mid(start);
            break;
        }
        result.headers = out.mid(start, end - start);
        result.body = out.mid(end + 4);
        if (!result.headers.startsWith("HTTP/1.1 100"))
            break;
        start = end + 4;
    }
    const QList<QByteArray> statusLine = result.headers.left(result.headers.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2)
        result.status = statusLine.at(1).toInt();
    return result;
}

QString seedDevice(AppUnderTest &app, const QDateTime &lastSeen)
{
    const QString token = randomToken(32);
    PairedDevice device;
    device.id = QStringLiteral("phone-1");
    device.name = QStringLiteral("Telefone");
    device.platform = QStringLiteral("web");
    // The file holds only the token's hash; the token itself goes back to the caller, who needs it
    // to act as this device.
    device.tokenHash = sha256Hex(token);
    device.pairedAt = lastSeen;
    device.lastSeen = lastSeen;
    QDir().mkpath(app.dataFolder());
    writeFile(app.dataFolder() + QStringLiteral("/devices.json"),
              QByteArray::fromStdString(encodeJson(Json::array({device.toJson()}))));
    return token;
}

} // namespace brimtile::test
