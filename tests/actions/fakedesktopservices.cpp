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
//   --portal <answer>                   org.freedesktop.portal.RemoteDesktop with a keyboard,
//                                       answering Start at once as the user would: allow or
//                                       cancel; its process can be stopped to stall it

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
#include <QDBusMessage>
#include <QDBusObjectPath>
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

// A portal session: says when it is told to close.
class PortalSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public Q_SLOTS:
    Q_SCRIPTABLE void Close() { say(QStringLiteral("Close")); }
};

// The RemoteDesktop portal as the frontend answers it: every session call
// returns its Request handle, then answers with the Response signal; keys
// are printed as "key <code> down|up".
class RemoteDesktopPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes SCRIPTABLE true)
    Q_PROPERTY(uint version READ version SCRIPTABLE true)
public:
    RemoteDesktopPortal(QDBusConnection bus, bool allow)
        : m_bus(std::move(bus))
        , m_allow(allow)
    {
    }
    uint availableDeviceTypes() const { return 7; }
    uint version() const { return 1; }

public Q_SLOTS:
    Q_SCRIPTABLE QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        say(QStringLiteral("CreateSession"));
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                    .arg(sender(message), options.value(QStringLiteral("session_handle_token")).toString());
        m_sessions.push_back(std::make_unique<PortalSession>());
        m_bus.registerObject(session, m_sessions.back().get(), QDBusConnection::ExportScriptableSlots);
        return respondLater(message, options, 0, {{QStringLiteral("session_handle"), session}});
    }
    Q_SCRIPTABLE QDBusObjectPath SelectDevices(const QDBusObjectPath &, const QVariantMap &options,
                                               const QDBusMessage &message)
    {
        say(QStringLiteral("SelectDevices"));
        return respondLater(message, options, 0, {});
    }
    Q_SCRIPTABLE QDBusObjectPath Start(const QDBusObjectPath &, const QString &, const QVariantMap &options,
                                       const QDBusMessage &message)
    {
        say(QStringLiteral("Start"));
        if (!m_allow)
            return respondLater(message, options, 1, {});
        return respondLater(message, options, 0, {{QStringLiteral("devices"), uint(1)}});
    }
    Q_SCRIPTABLE void NotifyKeyboardKeycode(const QDBusObjectPath &, const QVariantMap &, int keycode, uint state)
    {
        say(QStringLiteral("key %1 %2").arg(keycode).arg(state ? "down" : "up"));
    }

private:
    static QString sender(const QDBusMessage &message)
    {
        return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    // The Request handle that the handle_token foretells; the Response
    // goes out after the method's reply.
    QDBusObjectPath respondLater(const QDBusMessage &message, const QVariantMap &options, uint code,
                                 const QVariantMap &results)
    {
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender(message), options.value(QStringLiteral("handle_token")).toString());
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            response << code << results;
            m_bus.send(response);
        });
        return QDBusObjectPath(request);
    }

    QDBusConnection m_bus;
    bool m_allow;
    std::vector<std::unique_ptr<PortalSession>> m_sessions;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QStringList args = app.arguments().mid(1);
    std::vector<std::unique_ptr<QObject>> objects;
    int connections = 0;
    // A connection of its own for each service; the name is taken only once
    // its object is there, as real services do, so that a call that started
    // the service (activation) finds the object.
    auto open = [&] {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("c%1").arg(connections++));
        if (!bus.isConnected()) {
            say(QStringLiteral("cannot connect"));
            std::exit(2);
        }
        return bus;
    };
    auto serve = [&](QDBusConnection bus, const QString &service, const QString &path, std::unique_ptr<QObject> object) {
        if (!bus.registerObject(path, object.get(), QDBusConnection::ExportScriptableSlots
                                                        | QDBusConnection::ExportScriptableProperties)
            || !bus.registerService(service)) {
            say(QStringLiteral("cannot own ") + service);
            std::exit(2);
        }
        objects.push_back(std::move(object));
    };
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--player") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char(':'));
            serve(open(), QStringLiteral("org.mpris.MediaPlayer2.") + parts.value(0),
                  QStringLiteral("/org/mpris/MediaPlayer2"),
                  std::make_unique<Player>(parts.value(0), parts.value(1), parts.value(2) == QLatin1String("refuse")));
        } else if (args[i] == QLatin1String("--screensaver")) {
            QString mode;
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                mode = args[++i];
            serve(open(), QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                  std::make_unique<ScreenSaver>(mode));
        } else if (args[i] == QLatin1String("--portal") && i + 1 < args.size()) {
            QDBusConnection bus = open();
            const bool allow = args[++i] == QLatin1String("allow");
            serve(bus, QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                  std::make_unique<RemoteDesktopPortal>(bus, allow));
        } else if (args[i] == QLatin1String("--login1")) {
            serve(open(), QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                  std::make_unique<Login1>());
        }
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fakedesktopservices.moc"
