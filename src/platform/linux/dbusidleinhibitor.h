#pragma once

#include <map>

#include <QDBusConnection>
#include <QString>

#include "platform/idleinhibitor.h"

namespace brimtile {

// org.freedesktop.ScreenSaver Inhibit/UnInhibit on the session bus; where
// that service is missing or refuses, an "idle" inhibitor lock of logind
// on the system bus (a file descriptor held until release). A service that
// vanished before the release counts as released: its inhibitions died
// with it. Calls block for at most kCallTimeoutMs.
class DBusIdleInhibitor final : public IdleInhibitor {
public:
    static constexpr int kCallTimeoutMs = 2000;

    DBusIdleInhibitor(QDBusConnection session, QDBusConnection system, QString applicationName = QStringLiteral("Brimtile"));
    ~DBusIdleInhibitor() override;
    DBusIdleInhibitor(const DBusIdleInhibitor &) = delete;
    DBusIdleInhibitor &operator=(const DBusIdleInhibitor &) = delete;

    std::optional<quint32> inhibit(const QString &reason) override;
    Release release(quint32 cookie) override;

private:
    struct Held {
        bool screenSaver = false;
        quint32 serviceCookie = 0; // ScreenSaver's cookie
        int fd = -1;               // logind's lock
    };

    std::optional<quint32> inhibitScreenSaver(const QString &reason);
    int inhibitLogind(const QString &reason);

    QDBusConnection m_session;
    QDBusConnection m_system;
    QString m_applicationName;
    std::map<quint32, Held> m_held;
    quint32 m_nextCookie = 1;
};

} // namespace brimtile
