/*
 * Builds a throwaway desktop session out of real programs for a test, and takes all of it down
 * again. The temporary root folder is laid out first, then message buses, compositor and portal
 * are started in turn; environment() is built from the addresses and displays found so far, so
 * each program gets what the steps before it produced. Programs go through spawn(), whose list
 * also gives the order in which stop() ends them. Most steps return before the started program is
 * ready, so readiness is polled through sockets, bus names or output. The suite holder and the
 * line reader at the end are thin helpers on top of this.
 */
#include "shell/wayland/waylanddesktop.h"

#include <algorithm>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include "support/testsupport.h"

namespace brimtile::test {

namespace {

const QString kMutter = QStringLiteral("mutter");
const QString kGnomeShell = QStringLiteral("gnome-shell");
// Serves both as the extension's folder name, looked up by missingPrograms(), and as its entry in
// the shell's list of enabled extensions, so the two uses have to stay the same string.
const QString kAppIndicator = QStringLiteral("ubuntu-appindicators@ubuntu.com");
// The libexec programs are given by full path because that folder is not normally on PATH;
// isProgram() tells the two kinds of name apart by the leading slash.
const QString kAtspiLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString kPortal = QStringLiteral("/usr/libexec/xdg-desktop-portal");
const QString kPortalGnome = QStringLiteral("/usr/libexec/xdg-desktop-portal-gnome");
// The display name is fixed beforehand and is also the socket's file name in the runtime folder,
// so startGnome() knows exactly which file to wait for.
const QString kWaylandName = QStringLiteral("brimtile-test-wayland");
const QString kSway = QStringLiteral("sway");
// The user sway runs as where the test is root (sway refuses root).
constexpr uid_t kNobody = 65534;

bool isProgram(const QString &program)
{
    if (program.startsWith(QLatin1Char('/')))
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The processes whose environment names this runtime folder: whatever the
// session started, however it was started.
QList<qint64> processesOfSession(const QString &runtime)
{
    // The whole entry is compared, name and value, so a folder such as /tmp/a/runtime does not
    // match a process that uses /tmp/a/runtime2.
    const QByteArray marker = "XDG_RUNTIME_DIR=" + runtime.toUtf8();
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Entries such as "self" or "sys" do not parse as numbers. The test's own process is left
        // out because the caller kills whatever is returned.
        if (!number || pid == qint64(getpid()))
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        // A process that has ended since the listing, or that belongs to a user whose environment
        // may not be read, is passed over.
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (environ.readAll().split('\0').contains(marker))
            pids << pid;
    }
    return pids;
}

// The mount points inside folder (the document portal's, gvfs's: FUSE
// folders in the runtime folder), deepest first.
QStringList mountsUnder(const QString &folder)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    const QByteArray prefix = folder.toUtf8() + '/';
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        // The second field of a mounts line is the mount point. value(1) gives an empty array for
        // the empty piece after the last newline, where an index would be out of range.
        const QByteArray point = line.split(' ').value(1);
        if (point.startsWith(prefix))
            found << QString::fromUtf8(point);
    }
    // A mount inside another has a longer path than its parent, so sorting by length puts it
    // first: /r/doc/sub (10 characters) comes before /r/doc (6). A parent with something mounted
    // in it cannot be unmounted normally.
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return found;
}

// Asks all processes to end before waiting for the first, so they shut down side by side. Signal 0
// only tests whether the process can still be signalled.
void endProcesses(const QList<qint64> &pids)
{
    for (const qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    // One deadline covers the whole list, not each process. If the first takes the full 3 seconds,
    // the others get no further wait, and those still there are killed at once.
    const QDeadlineTimer deadline(3000);
    for (const qint64 pid : pids) {
        while (::kill(pid_t(pid), 0) == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        if (::kill(pid_t(pid), 0) == 0)
            ::kill(pid_t(pid), SIGKILL);
    }
}

} // namespace

QStringList WaylandDesktop::missingPrograms(Compositor compositor)
{
    struct Needed {
        QString program;
        const char *package;
    };
    // The list grows with the compositor: dbus-daemon for every kind, then either Sway's programs
    // or the GNOME ones, and the shell's on top of the GNOME ones. GnomeShell therefore needs the
    // mutter program too, although it runs gnome-shell in its place.
    std::vector<Needed> needed{{QStringLiteral("dbus-daemon"), "dbus-daemon"}};
    if (compositor == Compositor::Sway) {
        needed.insert(needed.end(), {{kSway, "sway"}, {QStringLiteral("setpriv"), "util-linux"},
                                     {QStringLiteral("wl-paste"), "wl-clipboard"}});
    } else {
        needed.insert(needed.end(), {{kMutter, "mutter"},
                                     {QStringLiteral("Xwayland"), "xwayland"},
                                     {kAtspiLauncher, "at-spi2-core"},
                                     {kPortal, "xdg-desktop-portal"},
                                     {kPortalGnome, "xdg-desktop-portal-gnome"},
                                     {QStringLiteral("/usr/bin/python3"), "python3"}});
    }
    if (compositor == Compositor::GnomeShell) {
        needed.insert(needed.end(), {{kGnomeShell, "gnome-shell"}, {QStringLiteral("gsettings"), "libglib2.0-bin"}});
    }
    QStringList missing;
    for (const Needed &n : needed) {
        if (!isProgram(n.program))
            missing << QStringLiteral("%1 (Debian package %2)").arg(n.program, QLatin1String(n.package));
    }
    // The extension is a folder of files and not something to execute, so its presence is tested
    // by path.
    if (compositor == Compositor::GnomeShell
        && !QFileInfo::exists(QStringLiteral("/usr/share/gnome-shell/extensions/") + kAppIndicator))
        missing << QStringLiteral("the AppIndicator extension (Debian package gnome-shell-extension-appindicator)");
    return missing;
}

// The folders are made here and not in start(), so they already exist when a caller prepares the
// desktop before starting it. The runtime folder is closed to other users, as the XDG rules for
// XDG_RUNTIME_DIR demand.
WaylandDesktop::WaylandDesktop(Compositor compositor)
    : m_compositor(compositor)
{
    QDir(m_root.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char *folder : {"home", "data", "config", "cache"})
        QDir(m_root.path()).mkpath(QString::fromLatin1(folder));
}

// The body runs before the members are destroyed, so the processes have ended and the mounts are
// gone by the time m_root removes its folder.
WaylandDesktop::~WaylandDesktop()
{
    stop();
}

QProcessEnvironment WaylandDesktop::environment() const
{
    // Starts empty instead of from the test's own environment, so the displays, bus and settings
    // of the desktop on which the tests run do not leak in. Only PATH is taken over.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"),
               m_compositor == Compositor::Sway ? QStringLiteral("sway") : QStringLiteral("GNOME"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The address is still empty while the bus itself is being started, and the same goes for the
    // displays below. A variable without a value yet is left out, so the result depends on how far
    // start() has come, and a program keeps the environment it was started with.
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    if (m_compositor == Compositor::GnomeShell) {
        // The session bus daemon gets this too, so that what it activates
        // reads the same settings.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        if (!m_systemBusAddress.isEmpty())
            env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBusAddress);
    }
    if (!m_waylandDisplay.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    if (!m_xDisplay.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    if (!m_xAuthority.isEmpty())
        env.insert(QStringLiteral("XAUTHORITY"), m_xAuthority);
    return env;
}

// The process belongs to m_processes, and the returned pointer is good until stop() clears that
// list. This does not wait for the program: one that cannot be started shows up later as
// NotRunning, which the callers' waits check for.
QProcess *WaylandDesktop::spawn(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    // What a program says on either channel is read as one.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    QProcess *raw = process.get();
    m_processes.push_back(std::move(process));
    return raw;
}

QProcess *WaylandDesktop::run(const QString &program, const QStringList &arguments, const QProcessEnvironment &extra)
{
    QProcessEnvironment env = environment();
    // The caller's variables go in last and so win over those of the session.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    return spawn(program, arguments, env);
}

QStringList WaylandDesktop::busNames()
{
    // The connection is shared by name: Qt hands back the existing one when that name is already
    // open. busNames(), eval() and screenshot() thus use one connection, which stop() closes under
    // the same name.
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("wayland-desktop-probe"));
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    // A failed call gives an empty list, which the waits treat as "not there yet" and ask again.
    return names.isValid() ? names.value() : QStringList();
}

bool WaylandDesktop::waitForName(const QString &name, int timeoutMs)
{
    return waitUntil([&] { return busNames().contains(name); }, std::chrono::milliseconds(timeoutMs));
}

// The order matters: the system bus comes first so that the session bus daemon, and what it
// activates, inherits its address. On failure whatever has started stays in m_processes and is
// ended by the destructor.
bool WaylandDesktop::start()
{
    const QStringList missing = missingPrograms(m_compositor);
    if (!missing.isEmpty()) {
        m_problem = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        return false;
    }
    if (m_compositor == Compositor::GnomeShell && !startBus(&m_systemBusAddress)) {
        m_problem = QStringLiteral("the system bus did not start");
        return false;
    }
    QProcess *bus = startBus(&m_busAddress);
    if (!bus) {
        m_problem = QStringLiteral("the session bus did not start");
        return false;
    }
    // Kept so that stop() can spare this daemon in its first round, when it is still needed to
    // list the remaining peers.
    m_busPid = bus->processId();
    return m_compositor == Compositor::Sway ? startSway() : startGnome();
}

bool WaylandDesktop::startSway()
{
    const QString config = m_root.filePath(QStringLiteral("sway.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write("output HEADLESS-1 resolution 1280x800\n") < 0) {
        m_problem = QStringLiteral("the sway configuration could not be written");
        return false;
    }
    file.close();
    QProcessEnvironment env = environment();
    // These let wlroots run on a machine without a screen, input devices or a GPU: the headless
    // backend, no failure when libinput finds no device, and rendering in software through pixman.
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    // Sway makes its socket in a runtime folder of its own; its clients keep
    // the session's, which must be their user's for Qt, and reach the
    // socket by its full path.
    const QString compositorFolder = m_root.filePath(QStringLiteral("compositor"));
    QDir(m_root.path()).mkpath(QStringLiteral("compositor"));
    QFile::setPermissions(compositorFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Changed only in this copy, which sway alone gets; environment() goes on naming the session's
    // runtime folder for the clients.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), compositorFolder);
    QString program = kSway;
    QStringList arguments{QStringLiteral("-c"), config};
    if (geteuid() == 0) {
        // The compositor's folder becomes nobody's; root reaches it all the same.
        const QByteArray root = QFile::encodeName(m_root.path());
        const QByteArray folder = QFile::encodeName(compositorFolder);
        // QTemporaryDir makes its folder accessible to its owner only. Mode 0711 adds just the
        // right to pass through, so nobody can reach the configuration and the compositor's folder
        // by their paths but cannot list the root.
        if (::chmod(root.constData(), 0711) != 0 || ::chown(folder.constData(), kNobody, kNobody) != 0) {
            m_problem = QStringLiteral("the compositor's folder could not be handed to nobody");
            return false;
        }
        // The command becomes "setpriv --reuid=65534 --regid=65534 --clear-groups -- sway -c
        // <config>". setpriv replaces itself with sway, so the QProcess goes on standing for the
        // compositor and its state and signals stay meaningful.
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                QStringLiteral("--clear-groups"), QStringLiteral("--"), kSway}
                    + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess *sway = spawn(program, arguments, env);
    QString socket;
    const bool up = waitUntil(
        [&] {
            // Sockets are listed under QDir::System, not QDir::Files. A name like wayland-1.lock
            // belongs to the lock beside the socket and is no address to connect to.
            const QStringList sockets = QDir(compositorFolder).entryList({QStringLiteral("wayland-*")}, QDir::System);
            for (const QString &name : sockets) {
                if (!name.endsWith(QLatin1String(".lock")))
                    socket = compositorFolder + QLatin1Char('/') + name;
            }
            // Also ends the wait when sway has exited, so a failed start is reported at once and
            // not after 15 seconds. up is then true with no socket found, which is why both are
            // tested below.
            return !socket.isEmpty() || sway->state() == QProcess::NotRunning;
        },
        std::chrono::seconds(15));
    if (!up || socket.isEmpty()) {
        m_problem = QStringLiteral("sway did not start: ") + QString::fromUtf8(sway->readAll().right(600));
        return false;
    }
    // A full path, which Wayland clients accept in WAYLAND_DISPLAY without looking in
    // XDG_RUNTIME_DIR. A bare name would be sought in the session's runtime folder, where this
    // socket is not.
    m_waylandDisplay = socket;
    return true;
}

// Brings up the parts in the order they depend on each other: accessibility bus, compositor, the
// shell's services where there is a shell, portal backend, portal. Each wait has its own limit and
// leaves its own text in m_problem.
bool WaylandDesktop::startGnome()
{
    // Xwayland puts its socket in /tmp/.X11-unix, which must be world-
    // writable and sticky as X servers leave it; mutter refuses otherwise.
    struct stat folder {};
    // The mask demands read, write and search for everyone plus the sticky bit: both 0755 and 0777
    // fail and are mended when the test is root. Where the folder does not exist, stat() fails and
    // nothing is done.
    if (::stat("/tmp/.X11-unix", &folder) == 0 && (folder.st_mode & 01777) != 01777) {
        if (geteuid() != 0 || ::chmod("/tmp/.X11-unix", 01777) != 0) {
            m_problem = QStringLiteral("/tmp/.X11-unix is not open to every user, and it cannot be changed here");
            return false;
        }
    }

    // The accessibility bus, so that the consent dialog can be read and pressed.
    spawn(kAtspiLauncher, {QStringLiteral("--launch-immediately")}, environment());

    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--virtual-monitor"),
                          QStringLiteral("1280x800"), QStringLiteral("--wayland-display"), kWaylandName};
    const bool shell = m_compositor == Compositor::GnomeShell;
    if (shell) {
        // The tray's extension is on before the shell starts.
        if (!setSetting(QStringLiteral("org.gnome.shell"), QStringLiteral("enabled-extensions"),
                        QStringLiteral("['%1']").arg(kAppIndicator))
            || !setSetting(QStringLiteral("org.gnome.shell"), QStringLiteral("disable-user-extensions"),
                           QStringLiteral("false"))) {
            m_problem = QStringLiteral("gsettings could not turn the AppIndicator extension on");
            return false;
        }
        arguments << QStringLiteral("--unsafe-mode");
    }
    QProcess *mutter = spawn(shell ? kGnomeShell : kMutter, arguments, environment());
    // Output arrives in pieces, and the line with the display may be split between two polls, so
    // the text is gathered and searched as a whole. "Using public X11 display :1" gives ":1". Its
    // end also serves as the error text.
    QByteArray mutterLog;
    static const QRegularExpression xDisplay(QStringLiteral("Using public X11 display (:\\d+)"));
    const bool up = waitUntil(
        [&] {
            mutterLog += mutter->readAll();
            const auto match = xDisplay.match(QString::fromUtf8(mutterLog));
            if (match.hasMatch())
                m_xDisplay = match.captured(1);
            // Both the X display and the Wayland socket must be there, as they appear separately.
            // The second condition stops the wait early when the compositor has exited.
            return (!m_xDisplay.isEmpty() && QFileInfo::exists(runtimeFolder() + QLatin1Char('/') + kWaylandName))
                   || mutter->state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
    if (!up || mutter->state() == QProcess::NotRunning) {
        m_problem = QStringLiteral("mutter did not start: ") + QString::fromUtf8(mutterLog.right(600));
        return false;
    }
    m_waylandDisplay = kWaylandName;
    // The file's name begins with a dot, so it is only listed with QDir::Hidden. If none is found,
    // m_xAuthority stays empty and XAUTHORITY is left out of the environment.
    const QStringList auth = QDir(runtimeFolder()).entryList({QStringLiteral(".mutter-Xwaylandauth.*")},
                                                             QDir::Files | QDir::Hidden);
    if (!auth.isEmpty())
        m_xAuthority = runtimeFolder() + QLatin1Char('/') + auth.first();
    if (!waitForName(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), 10000)) {
        m_problem = QStringLiteral("mutter offers no remote desktop");
        return false;
    }

    if (shell) {
        // Owning a bus name is the sign of readiness here: the second name is the tray's, so
        // waiting for it shows that tray items have somewhere to go and not merely that the shell
        // runs.
        if (!waitForName(QStringLiteral("org.gnome.Shell.Screenshot"), 20000)
            || !waitForName(QStringLiteral("org.kde.StatusNotifierWatcher"), 20000)) {
            m_problem = QStringLiteral("GNOME Shell did not offer screenshots and a tray: ")
                + QString::fromUtf8(mutter->readAll().right(600));
            return false;
        }
        // It shows the overview once it has started up; the desktop is
        // behind it.
        if (!waitUntil([&] { return eval(QStringLiteral("Main.layoutManager._startingUp")) == QLatin1String("false"); },
                       std::chrono::seconds(20))) {
            m_problem = QStringLiteral("GNOME Shell did not finish starting up (or runs no script: no unsafe mode?)");
            return false;
        }
        if (!waitUntil(
                [&] {
                    // Each poll asks again for the overview to hide, then reports whether it is
                    // gone and its animation is over. A request made too early is thus repeated,
                    // and no test begins in the middle of the movement.
                    return eval(QStringLiteral("Main.overview.hide(); !Main.overview.visible && !Main.overview.animationInProgress"))
                        == QLatin1String("true");
                },
                std::chrono::seconds(10))) {
            m_problem = QStringLiteral("GNOME Shell stays in the overview");
            return false;
        }
    }

    // Started directly, with an environment that now names the displays. The bus daemon was
    // started before these were known, so its own environment lacks them.
    spawn(kPortalGnome, {}, environment());
    if (!waitForName(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"), 10000)) {
        m_problem = QStringLiteral("the GNOME portal backend did not start");
        return false;
    }
    if (!startPortal()) {
        m_problem = QStringLiteral("the desktop portal did not start");
        return false;
    }
    return true;
}

// When the name is already owned this succeeds without touching m_portal, so m_portal stands only
// for a portal started here and not for one the bus activated.
bool WaylandDesktop::startPortal()
{
    const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
    if (busNames().contains(name))
        return true;
    m_portal = spawn(kPortal, {}, environment());
    return waitForName(name, 10000);
}

// Returns false without doing anything when the portal started by startPortal() is not running.
// The wait for the name is separate from the wait for the process, since the bus daemon notices
// the closed connection in its own time; a startPortal() call before that would take the old name
// for a running portal.
bool WaylandDesktop::killPortal()
{
    if (!m_portal || m_portal->state() == QProcess::NotRunning)
        return false;
    m_portal->kill();
    m_portal->waitForFinished(3000);
    return waitUntil([&] { return !busNames().contains(QStringLiteral("org.freedesktop.portal.Desktop")); },
                     std::chrono::seconds(5));
}

// Works on a half-started desktop too: finished processes are skipped, and without a session bus
// address the round over its peers is left out.
void WaylandDesktop::stop()
{
    // What the test started, newest first, then every other peer of the bus
    // (activated services: the document portal, the permission store,
    // dconf...), then whatever still runs in this session.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        QProcess &process = **it;
        // The session bus is spared here because the peers are listed through it further down; it
        // goes in the second loop over m_processes.
        if (process.state() == QProcess::NotRunning || process.processId() == m_busPid)
            continue;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(1000);
        }
    }
    if (!m_busAddress.isEmpty()) {
        QList<qint64> peers;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("wayland-desktop-probe"));
            if (bus.isConnected()) {
                for (const QString &name : bus.interface()->registeredServiceNames().value()) {
                    const QDBusReply<uint> pid = bus.interface()->servicePid(name);
                    // The probe connection is a peer itself, so the test's own process has to be
                    // left out, and the bus daemon is still needed. One process can own several
                    // names, such as ":1.7" and a well-known one, but is to be signalled once.
                    if (pid.isValid() && qint64(pid.value()) != qint64(getpid()) && qint64(pid.value()) != m_busPid
                        && !peers.contains(qint64(pid.value())))
                        peers << qint64(pid.value());
                }
            }
        }
        // Done outside the block, after the local connection object is gone. It also frees the
        // name: otherwise a later desktop in this test process would be given the connection to
        // this dead bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("wayland-desktop-probe"));
        endProcesses(peers);
    }
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(1000);
        }
    }
    m_processes.clear();
    // Catches those that never joined the bus or were started by another program, recognised by
    // the runtime folder in their environment.
    endProcesses(processesOfSession(runtimeFolder()));
    // The FUSE folders of the session (the document portal's, gvfs's).
    for (const QString &mount : mountsUnder(runtimeFolder())) {
        // Takes the first installed tool that succeeds. The options ask for a lazy unmount, which
        // detaches the folder even while something still uses it, so that m_root can then be
        // removed.
        for (const QString &tool : {QStringLiteral("fusermount3"), QStringLiteral("fusermount"), QStringLiteral("umount")}) {
            if (!QStandardPaths::findExecutable(tool).isEmpty()
                && QProcess::execute(tool, {tool == QLatin1String("umount") ? QStringLiteral("-l") : QStringLiteral("-uz"), mount})
                       == 0)
                break;
        }
    }
}

// Serves for both buses, with the session configuration each time. --nofork keeps the daemon as
// the direct child, so its process id is the one to end, and --print-address=1 writes the address
// to standard output, where its first line is read. On failure address is left untouched.
QProcess *WaylandDesktop::startBus(QString *address)
{
    QProcess *bus = spawn(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nosyslog"),
                           QStringLiteral("--print-address=1")},
                          environment());
    if (!bus->waitForStarted(5000) || !waitUntil([&] { return bus->canReadLine(); }, std::chrono::seconds(10)))
        return nullptr;
    *address = QString::fromUtf8(bus->readLine()).trimmed();
    return bus;
}

// Skips HOME and everything starting with XDG_, then puts back the XDG variables that describe the
// session and not the program's own folders. PATH and LANG are overwritten; a variable the session
// does not have stays as it is in env.
void WaylandDesktop::joinSession(QProcessEnvironment &env) const
{
    const QProcessEnvironment session = environment();
    for (const QString &key : session.keys()) {
        if (key != QLatin1String("HOME") && !key.startsWith(QLatin1String("XDG_")))
            env.insert(key, session.value(key));
    }
    for (const char *key : {"XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"})
        env.insert(QString::fromLatin1(key), session.value(QString::fromLatin1(key)));
}

// Runs to its end here and so is not kept in m_processes. With the keyfile backend the value goes
// into a file under the config folder, so no shell has to be running, and startGnome() relies on
// that.
bool WaylandDesktop::setSetting(const QString &schema, const QString &key, const QString &value)
{
    QProcess gsettings;
    gsettings.setProcessEnvironment(environment());
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
    if (!gsettings.waitForFinished(10000)) {
        gsettings.kill();
        gsettings.waitForFinished(1000);
        return false;
    }
    return gsettings.exitStatus() == QProcess::NormalExit && gsettings.exitCode() == 0;
}

std::optional<QString> WaylandDesktop::eval(const QString &script)
{
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("wayland-desktop-probe"));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"));
    call << script;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    // The reply holds a success flag and the result. A script that throws still gives an ordinary
    // reply, with the flag false, so the message type alone does not show success. For "1 + 1" the
    // reply is true and "2".
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 || !reply.arguments().at(0).toBool())
        return std::nullopt;
    return reply.arguments().at(1).toString();
}

QImage WaylandDesktop::screenshot()
{
    const QString file = m_root.filePath(QStringLiteral("screenshot.png"));
    // The shell writes the picture to this path itself. Removing the last one first keeps an old
    // picture from being returned as the new one.
    QFile::remove(file);
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("wayland-desktop-probe"));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell.Screenshot"),
                                                       QStringLiteral("/org/gnome/Shell/Screenshot"),
                                                       QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    // The arguments are: without the pointer, without the flash effect, and the file to write.
    call << false << false << file;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 15000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toBool() == false)
        return {};
    return QImage(file);
}

// With programs missing no desktop is made, and the holder must not be dereferenced. After a
// failed start the desktop is kept, so what did come up runs until stop().
void SuiteDesktop::start(WaylandDesktop::Compositor compositor, const std::function<void(WaylandDesktop &)> &prepare)
{
    const QStringList missing = WaylandDesktop::missingPrograms(compositor);
    if (!missing.isEmpty()) {
        m_missing = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        return;
    }
    m_desktop = std::make_unique<WaylandDesktop>(compositor);
    if (prepare)
        prepare(*m_desktop);
    if (!m_desktop->start())
        m_problem = m_desktop->problem();
}

// Destroying the desktop ends its processes. The texts are cleared here because start() does not
// reset them, and an old one would make the next desktop look unusable.
void SuiteDesktop::stop()
{
    m_desktop.reset();
    m_missing.clear();
    m_problem.clear();
}

// Takes only complete lines out of the buffer: from "active\ntext:a" it gets "active", and
// "text:a" waits for its newline. Decoding whole lines also keeps a UTF-8 character split between
// two reads intact.
QStringList ProcessLines::lines()
{
    m_buffer += m_process->readAllStandardOutput();
    int end = 0;
    while ((end = int(m_buffer.indexOf('\n'))) >= 0) {
        m_lines << QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
    }
    return m_lines;
}

// Looks at every line since the start, not only new ones, so a line printed before the call counts
// at once. Waiting for a second "active" therefore returns immediately on the first; count the
// entries of lines() for that.
bool ProcessLines::waitFor(const QString &line, int timeoutMs, bool prefix)
{
    return waitUntil(
        [&] {
            for (const QString &seen : lines()) {
                if (prefix ? seen.startsWith(line) : seen == line)
                    return true;
            }
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
}

} // namespace brimtile::test
