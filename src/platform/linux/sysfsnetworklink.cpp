/*
 * Answers from a cached flag whether a Wi-Fi or Ethernet interface with a backing device is up.
 * The first isUp() call runs start(), which subscribes to the kernel's link messages and queues
 * one update(). After that, each wake-up of the notifier drains the socket and calls update(),
 * which stores what readLinks() finds. The messages serve only as a signal: their contents are
 * dropped and the folder is scanned afresh.
 */
#include "platform/linux/sysfsnetworklink.h"

#include <cerrno>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

namespace brimtile {

namespace {

// One sysfs attribute, without its trailing line break; empty when it cannot
// be read (absent, or refused by the driver as a down link's carrier is).
QString attribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// The value of KEY=value in a uevent file.
QString ueventValue(const QString &path, QStringView key)
{
    const QStringList lines = attribute(path).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The size test guards at(), and the '=' test keeps a longer key from matching: for
        // DEVTYPE, "DEVTYPE=wlan" gives "wlan" while "DEVTYPES=x" is passed over.
        if (line.startsWith(key) && line.size() > key.size() && line.at(key.size()) == QLatin1Char('='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

SysfsNetworkLink::SysfsNetworkLink(const QString &root, QObject *parent)
    : QObject(parent)
    , m_netFolder(QDir(root).filePath(QStringLiteral("sys/class/net")))
{
}

SysfsNetworkLink::~SysfsNetworkLink()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool SysfsNetworkLink::isUp()
{
    // The first call returns the initial true of m_up, because the update queued by start() runs
    // only once the event loop is reached.
    if (!m_started)
        start();
    return m_up;
}

void SysfsNetworkLink::start()
{
    m_started = true;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // Membership of the link group is what brings the change messages; without it the notifier
        // would have no link changes to report.
        address.nl_groups = RTMGRP_LINK;
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            m_socket = fd;
            m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] {
                drain();
                update();
            });
        } else {
            ::close(fd);
        }
    }
    // Queued whether or not the socket could be opened, so m_up gets at least one real reading.
    QMetaObject::invokeMethod(this, &SysfsNetworkLink::update, Qt::QueuedConnection);
}

void SysfsNetworkLink::drain()
{
    char buffer[8192];
    for (;;) {
        // The socket is non-blocking, so an empty queue returns an error and ends the loop.
        // Reading until then folds a burst of messages into one update.
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        // An overrun only means that some changes were merged; the update
        // reads the whole state anyway.
        if (n < 0 && errno == ENOBUFS)
            continue;
        return;
    }
}

void SysfsNetworkLink::update()
{
    m_up = readLinks(m_netFolder);
}

bool SysfsNetworkLink::readLinks(const QString &netFolder)
{
    const QString base = netFolder + QLatin1Char('/');
    const QStringList names = QDir(netFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString dir = base + name + QLatin1Char('/');
        // Bridges, tunnels, veths and loopback have no backing device.
        if (!QFileInfo::exists(dir + QStringLiteral("device")))
            continue;
        const QString devType = ueventValue(dir + QStringLiteral("uevent"), u"DEVTYPE");
        const bool wifi = QFileInfo::exists(dir + QStringLiteral("wireless"))
                          || QFileInfo::exists(dir + QStringLiteral("phy80211")) || devType == QLatin1String("wlan");
        // The empty DEVTYPE matters because other kinds of interface can also report type 1 but
        // name themselves there, as a "wwan" modem does.
        const bool wired = !wifi && devType.isEmpty() && attribute(dir + QStringLiteral("type")) == QLatin1String("1");
        if (!wifi && !wired)
            continue;
        const QString operstate = attribute(dir + QStringLiteral("operstate"));
        if (operstate == QLatin1String("up"))
            return true;
        // Drivers without link-state reporting say "unknown"; the carrier tells.
        if (operstate == QLatin1String("unknown") && attribute(dir + QStringLiteral("carrier")) == QLatin1String("1"))
            return true;
    }
    return false;
}

std::unique_ptr<NetworkLink> makeNetworkLink(const QString &root)
{
    return std::make_unique<SysfsNetworkLink>(root);
}

} // namespace brimtile
