// Stand-ins for the desktop's D-Bus services, for the runner's tests: MPRIS
// media players, the freedesktop screen saver and logind's inhibitor. Each
// call is printed on standard output, one line each; "ready" follows the
// set-up. The bus is the one in DBUS_SESSION_BUS_ADDRESS.
//
//   --player <name>:<status>[:refuse]   an MPRIS player (status: Playing, Paused, Stopped)
//   --screensaver [<mode>]              org.freedesktop.ScreenSaver; mode: refuse-release
//                                       (UnInhibit fails), silent-release (UnInhibit never
//                                       answers), silent (Inhibit never answers)
//   --login1                            org.freedesktop.login1 (idle inhibitor)

#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Player final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus SCRIPTABLE true)
public:
    Player(QString name, QString status, bool refuse)
        : m_name(std::move(name))
        , m_status(std::move(status))
        , m_refuse(refuse)
    {
    }
    QString playbackStatus() const { return m_status; }

public Q_SLOTS:
    Q_SCRIPTABLE void PlayPause() { act(QStringLiteral("PlayPause")); }
    Q_SCRIPTABLE void Next() { act(QStringLiteral("Next")); }
    Q_SCRIPTABLE void Previous() { act(QStringLiteral("Previous")); }

private:
    void act(const QString &what)
    {
        say(m_name + QLatin1Char(' ') + what);
        if (m_refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not now"));
    }

    QString m_name;
    QString m_status;
    bool m_refuse;
};

class ScreenSaver final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit ScreenSaver(QString mode)
        : m_mode(std::move(mode))
    {
    }

public Q_SLOTS:
    Q_SCRIPTABLE uint Inhibit(const QString &application, const QString &reason)
    {
        const uint cookie = m_next++;
        say(QStringLiteral("ScreenSaver Inhibit %1 %2 -> %3").arg(application, reason).arg(cookie));
        if (m_mode == QLatin1String("silent"))
            setDelayedReply(true); // and never answer
        return cookie;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie)
    {
        say(QStringLiteral("ScreenSaver UnInhibit %1").arg(cookie));
        if (m_mode == QLatin1String("refuse-release"))
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no"));
        else if (m_mode == QLatin1String("silent-release"))
            setDelayedReply(true);
    }

private:
    QString m_mode;
    uint m_next = 7;
};

class Login1 final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    Login1()
    {
        // A lock is released when every copy of its read end is closed.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            for (int &fd : m_writeEnds) {
                if (fd < 0)
                    continue;
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 0) > 0 && (p.revents & POLLERR)) {
                    say(QStringLiteral("login1 released"));
                    ::close(fd);
                    fd = -1;
                }
            }
        });
        timer->start(10);
    }

public Q_SLOTS:
    Q_SCRIPTABLE QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                                 const QString &mode)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        say(QStringLiteral("login1 Inhibit %1 %2 %3 %4").arg(what, who, why, mode));
        m_writeEnds.push_back(fds[1]);
        QDBusUnixFileDescriptor lock(fds[0]); // dups
        ::close(fds[0]);
        return lock;
    }

private:
    std::vector<int> m_writeEnds;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QStringList args = app.arguments().mid(1);
    std::vector<std::unique_ptr<QObject>> objects;
    int connections = 0;
    auto connect = [&](const QString &service) {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("c%1").arg(connections++));
        if (!bus.isConnected() || !bus.registerService(service)) {
            say(QStringLiteral("cannot own ") + service);
            std::exit(2);
        }
        return bus;
    };
    const auto exportAll = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableProperties;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--player") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char(':'));
            auto player = std::make_unique<Player>(parts.value(0), parts.value(1),
                                                   parts.value(2) == QLatin1String("refuse"));
            connect(QStringLiteral("org.mpris.MediaPlayer2.") + parts.value(0))
                .registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), player.get(), exportAll);
            objects.push_back(std::move(player));
        } else if (args[i] == QLatin1String("--screensaver")) {
            QString mode;
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                mode = args[++i];
            auto saver = std::make_unique<ScreenSaver>(mode);
            connect(QStringLiteral("org.freedesktop.ScreenSaver"))
                .registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), saver.get(), exportAll);
            objects.push_back(std::move(saver));
        } else if (args[i] == QLatin1String("--login1")) {
            auto login = std::make_unique<Login1>();
            connect(QStringLiteral("org.freedesktop.login1"))
                .registerObject(QStringLiteral("/org/freedesktop/login1"), login.get(), exportAll);
            objects.push_back(std::move(login));
        }
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fakedesktopservices.moc"
