#include "actions/privatebus.h"

#include <QDir>
#include <QStandardPaths>

#include "support/testsupport.h"

namespace brimtile::test {

PrivateBus::PrivateBus(const QString &serviceDir, Activation activation)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_problem = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
        return;
    }
    // A session bus that starts nothing by itself: no service folders but
    // the test's own, so a name nobody owns stays unowned instead of
    // starting the machine's real service of that name (a portal, a screen
    // reader's bus...).
    m_config.setFileTemplate(QDir::tempPath() + QStringLiteral("/privatebus-XXXXXX.conf"));
    if (!m_config.open()) {
        m_problem = QStringLiteral("no room for the bus configuration");
        return;
    }
    m_config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>");
    if (!serviceDir.isEmpty())
        m_config.write("<servicedir>" + serviceDir.toHtmlEscaped().toUtf8() + "</servicedir>");
    m_config.write("</busconfig>\n");
    // The daemon opens the file by its name, so buffered text must be written out before it
    // starts.
    m_config.flush();
    // With --nofork the daemon stays the process that m_daemon holds and can end; descriptor 1 is
    // the standard output read below.
    QStringList arguments{QStringLiteral("--config-file=") + m_config.fileName(), QStringLiteral("--nofork"),
                          QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")};
    if (activation == Activation::Systemd)
        arguments << QStringLiteral("--systemd-activation");
    m_daemon.start(daemon, arguments);
    if (!m_daemon.waitForStarted(5000)) {
        m_problem = QStringLiteral("dbus-daemon did not start");
        return;
    }
    // A daemon that exits early ends the wait too; the address is then empty and its error output
    // becomes the problem.
    waitUntil([&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }, std::chrono::seconds(10));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_problem = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(m_daemon.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    stopServices();
    // Rebuilds the names connect() gave out: after three calls, those ending in 0, 1 and 2.
    for (int i = 0; i < m_connections; ++i)
        QDBusConnection::disconnectFromBus(QStringLiteral("privatebus-%1-%2").arg(quintptr(this)).arg(i));
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
}

bool PrivateBus::startServices(const QStringList &arguments)
{
    stopServices();
    // A "ready" left from an earlier run would end the wait below before the new services are set
    // up.
    m_lines.clear();
    m_services = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_services->setProcessEnvironment(env);
    m_services->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_services->start(QStringLiteral(BRIMTILE_FAKE_DESKTOP_SERVICES), arguments);
    if (!m_services->waitForStarted(5000))
        return false;
    return waitForLine(QStringLiteral("ready"));
}

void PrivateBus::stopServices()
{
    if (!m_services)
        return;
    if (m_services->state() != QProcess::NotRunning) {
        // SIGKILL also ends a process that was stopped to stall it, where SIGTERM would stay
        // pending.
        m_services->kill();
        m_services->waitForFinished(3000);
    }
    m_services.reset();
}

qint64 PrivateBus::servicesPid() const
{
    return m_services ? m_services->processId() : 0;
}

QStringList PrivateBus::serviceLines()
{
    if (m_services) {
        // Takes whole lines only; a half-written one stays in the process's buffer for the next
        // call.
        while (m_services->canReadLine())
            m_lines << QString::fromUtf8(m_services->readLine()).trimmed();
    }
    QStringList lines = m_lines;
    // Dropped from the copy only: waitForLine() still needs it in m_lines.
    lines.removeAll(QStringLiteral("ready"));
    return lines;
}

bool PrivateBus::waitForLine(const QString &line)
{
    return waitUntil([&] {
        if (m_services)
            m_services->waitForReadyRead(5);
        // The order matters: serviceLines() first moves new output into m_lines, which is then
        // searched for "ready", missing from the returned list. A line printed before the wait
        // began counts as well.
        return serviceLines().contains(line) || m_lines.contains(line);
    });
}

QDBusConnection PrivateBus::connect()
{
    // Qt hands back the existing connection for a name already in use, so the counter makes each
    // call's name new.
    return QDBusConnection::connectToBus(m_address,
                                         QStringLiteral("privatebus-%1-%2").arg(quintptr(this)).arg(m_connections++));
}

} // namespace brimtile::test
