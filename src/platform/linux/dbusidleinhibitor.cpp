#include "platform/linux/dbusidleinhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

namespace brimtile {

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Errors that mean the service (and with it the inhibition) no longer exists.
bool meansGone(QDBusError::ErrorType type)
{
    switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Disconnected:
    case QDBusError::Timeout:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

DBusIdleInhibitor::DBusIdleInhibitor(QDBusConnection session, QDBusConnection system, QString applicationName)
    : m_session(std::move(session))
    , m_system(std::move(system))
    , m_applicationName(std::move(applicationName))
{
}

DBusIdleInhibitor::~DBusIdleInhibitor()
{
    for (auto &[cookie, held] : m_held) {
        if (held.fd >= 0)
            ::close(held.fd);
    }
}

std::optional<quint32> DBusIdleInhibitor::inhibitScreenSaver(const QString &reason)
{
    if (!m_session.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << m_applicationName << reason;
    const QDBusMessage reply = m_session.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    bool ok = false;
    const quint32 cookie = reply.arguments().constFirst().toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return cookie;
}

int DBusIdleInhibitor::inhibitLogind(const QString &reason)
{
    if (!m_system.isConnected())
        return -1;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << m_applicationName << reason << QStringLiteral("block");
    const QDBusMessage reply = m_system.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return -1;
    const auto descriptor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid())
        return -1;
    // The reply's descriptor closes with the message; keep a copy.
    return ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
}

std::optional<quint32> DBusIdleInhibitor::inhibit(const QString &reason)
{
    Held held;
    if (const auto cookie = inhibitScreenSaver(reason)) {
        held.screenSaver = true;
        held.serviceCookie = *cookie;
    } else {
        held.fd = inhibitLogind(reason);
        if (held.fd < 0)
            return std::nullopt;
    }
    const quint32 cookie = m_nextCookie++;
    m_held.emplace(cookie, held);
    return cookie;
}

IdleInhibitor::Release DBusIdleInhibitor::release(quint32 cookie)
{
    const auto it = m_held.find(cookie);
    if (it == m_held.end())
        return Release::Gone;
    if (!it->second.screenSaver) {
        ::close(it->second.fd);
        m_held.erase(it);
        return Release::Released;
    }
    if (!m_session.isConnected()) {
        m_held.erase(it);
        return Release::Gone;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                       QStringLiteral("UnInhibit"));
    call << it->second.serviceCookie;
    const QDBusMessage reply = m_session.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        m_held.erase(it);
        return Release::Released;
    }
    if (meansGone(QDBusError(reply).type())) {
        m_held.erase(it);
        return Release::Gone;
    }
    return Release::Refused;
}

} // namespace brimtile
