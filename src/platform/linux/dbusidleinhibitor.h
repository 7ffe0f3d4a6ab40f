#pragma once

#include <functional>
#include <map>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include "platform/idleinhibitor.h"

namespace brimtile {

// org.freedesktop.ScreenSaver Inhibit/UnInhibit on the session bus; where
// that service is missing or refuses, an "idle" inhibitor lock of logind
// on the system bus (a file descriptor held until release). A service that
// vanished before the release counts as released: its inhibitions died
// with it; one that does not answer in time has not released anything.
// Calls never block: each answers once its reply has come or after
// kCallTimeoutMs (twice that for an inhibition that falls back to logind).
class DBusIdleInhibitor final : public IdleInhibitor {
public:
    static constexpr int kCallTimeoutMs = 2000;

    DBusIdleInhibitor(QDBusConnection session, QDBusConnection system, QString applicationName = QStringLiteral("Brimtile"));
    ~DBusIdleInhibitor() override;
    DBusIdleInhibitor(const DBusIdleInhibitor &) = delete;
    DBusIdleInhibitor &operator=(const DBusIdleInhibitor &) = delete;

    void inhibit(const QString &reason, Inhibited done) override;
    void release(quint32 cookie, Released done) override;

private:
    struct Held {
        bool screenSaver = false;
        quint32 serviceCookie = 0; // ScreenSaver's cookie
        int fd = -1;               // logind's lock
    };

    using Reply = std::function<void(const QDBusMessage &)>;

    // Sends call and hands its reply (or error) to done on this thread.
    void callAsync(QDBusConnection &bus, const QDBusMessage &call, Reply done);
    void inhibitLogind(const QString &reason, Inhibited done);
    quint32 hold(const Held &held);

    QDBusConnection m_session;
    QDBusConnection m_system;
    QString m_applicationName;
    std::map<quint32, Held> m_held;
    quint32 m_nextCookie = 1;
    QObject m_calls; // parent of the calls in flight: their answers end with us
};

} // namespace brimtile
