/*
 * Keeps the desktop from going idle and hands each inhibition out under a cookie of its own.
 * inhibit() asks the screen saver service first and passes to inhibitLogind() where that fails;
 * either way a success ends in hold(), which files it in m_held. release() looks the cookie up
 * there and undoes it the way it was obtained. Both answer through their callback, which may run
 * before the call returns when no bus call is needed.
 */
#include "platform/linux/dbusidleinhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>

namespace brimtile {

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Errors that mean the service (and with it the inhibition) no longer
// exists. A time-out or a missing reply does not: the service may still be
// there, holding the inhibition.
bool meansGone(QDBusError::ErrorType type)
{
    return type == QDBusError::ServiceUnknown || type == QDBusError::Disconnected;
}

} // namespace

DBusIdleInhibitor::DBusIdleInhibitor(QDBusConnection session, QDBusConnection system, QString applicationName)
    : m_session(std::move(session))
    , m_system(std::move(system))
    , m_applicationName(std::move(applicationName))
{
}

// Screen saver entries have fd -1 and are skipped. m_calls is the last member declared, so it is
// destroyed first and takes the pending watchers with it: no reply handler runs on a dead object,
// and callers still waiting get no answer.
DBusIdleInhibitor::~DBusIdleInhibitor()
{
    for (auto &[cookie, held] : m_held) {
        if (held.fd >= 0)
            ::close(held.fd);
    }
}

void DBusIdleInhibitor::callAsync(QDBusConnection &bus, const QDBusMessage &call, Reply done)
{
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), &m_calls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_calls,
                     [watcher, done = std::move(done)] {
                         // Deferred deletion, so the watcher is still there for reply() on the
                         // next line.
                         watcher->deleteLater();
                         done(watcher->reply());
                     });
}

quint32 DBusIdleInhibitor::hold(const Held &held)
{
    // A logind lock has no cookie, so callers get a number from here for both kinds: the first is
    // 1 even if the service's own cookie was 57, and release(1) then sends 57.
    const quint32 cookie = m_nextCookie++;
    m_held.emplace(cookie, held);
    return cookie;
}

void DBusIdleInhibitor::inhibit(const QString &reason, Inhibited done)
{
    if (!m_session.isConnected()) {
        inhibitLogind(reason, std::move(done));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << m_applicationName << reason;
    callAsync(m_session, call, [this, reason, done = std::move(done)](const QDBusMessage &reply) {
        bool ok = false;
        const quint32 serviceCookie = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
            ? reply.arguments().constFirst().toUInt(&ok)
            : 0;
        // An error, a time-out, a wrong argument count or a value that is no number all leave ok
        // false. A service cookie of 0 is accepted.
        if (!ok) {
            inhibitLogind(reason, done);
            return;
        }
        Held held;
        held.screenSaver = true;
        held.serviceCookie = serviceCookie;
        done(hold(held));
    });
}

void DBusIdleInhibitor::inhibitLogind(const QString &reason, Inhibited done)
{
    if (!m_system.isConnected()) {
        done(std::nullopt);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // logind reads these by position: what, who, why, mode.
    call << QStringLiteral("idle") << m_applicationName << reason << QStringLiteral("block");
    callAsync(m_system, call, [this, done = std::move(done)](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
            done(std::nullopt);
            return;
        }
        const auto descriptor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
        // The reply's descriptor closes with the message; keep a copy.
        Held held;
        // Close-on-exec keeps a started program from inheriting the lock and holding it after
        // release. The 3 keeps the copy clear of the standard streams' numbers.
        held.fd = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
        if (held.fd < 0) {
            done(std::nullopt);
            return;
        }
        done(hold(held));
    });
}

void DBusIdleInhibitor::release(quint32 cookie, Released done)
{
    const auto it = m_held.find(cookie);
    if (it == m_held.end()) {
        done(Release::Gone);
        return;
    }
    // Closing the descriptor is the whole release, so there is no reply to wait for.
    if (!it->second.screenSaver) {
        ::close(it->second.fd);
        m_held.erase(it);
        done(Release::Released);
        return;
    }
    if (!m_session.isConnected()) {
        m_held.erase(it);
        done(Release::Gone);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                       QStringLiteral("UnInhibit"));
    call << it->second.serviceCookie;
    // The entry stays in m_held until the reply, and the handler takes the cookie, not the
    // iterator, as the map may change meanwhile.
    callAsync(m_session, call, [this, cookie, done = std::move(done)](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            m_held.erase(cookie);
            done(Release::Released);
        } else if (meansGone(QDBusError(reply).type())) {
            m_held.erase(cookie);
            done(Release::Gone);
        } else {
            // The entry is kept, so the same cookie can be released again later.
            done(Release::Refused);
        }
    });
}

} // namespace brimtile
