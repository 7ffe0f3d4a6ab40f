/*
 * Reads the desktop's colour scheme from the settings portal and follows its changes, all without
 * blocking. The constructor subscribes, starts the settle timer and then sends the first read,
 * whose reply goes through answered(). Both the reply and the change signal decode their value
 * with fromValue(). The two can cross, so m_changed records that a signal has already brought a
 * newer value. settle() may be called more than once, by the timer and by the reply.
 */
#include "platform/linux/portalcolorscheme.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QTimer>

namespace brimtile {

namespace {

Q_LOGGING_CATEGORY(lcScheme, "marlo.brimtile.scheme")

const char *nameOf(ColorScheme::Preference preference)
{
    switch (preference) {
    case ColorScheme::Preference::Dark:
        return "dark";
    case ColorScheme::Preference::Light:
        return "light";
    case ColorScheme::Preference::None:
        break;
    }
    return "none";
}

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

} // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject *parent)
    : ColorScheme(parent)
    , m_bus(std::move(bus))
{
    // Without a bus no reply can come, so there is no point in waiting for the timer.
    if (!m_bus.isConnected()) {
        settle();
        return;
    }
    // Subscribed before the read is sent, so that a change made while the reply is on its way is
    // not lost. If this fails, the single read below still gives a starting value.
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QDBusMessage))))
        qCWarning(lcScheme) << "cannot follow the desktop's colour scheme:" << m_bus.lastError().message();
    QTimer::singleShot(kSettleMs, this, [this] { settle(); });
    read(QStringLiteral("ReadOne"));
}

PortalColorScheme::~PortalColorScheme()
{
    // These arguments must stay the same as in the constructor's connect(), because they identify
    // the subscription to remove.
    if (m_bus.isConnected())
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(settingChanged(QDBusMessage)));
}

ColorScheme::Preference PortalColorScheme::fromValue(const QVariant &value)
{
    QVariant inner = value;
    // A variant arrives as QDBusVariant, or as a QDBusArgument when nested.
    for (int depth = 0; depth < 4; ++depth) {
        // Each pass takes off one layer. Read's answer for dark is a variant in a variant around
        // uint 1: two passes unwrap it and the third finds a plain value and stops. The limit of
        // four bounds the work on deeper nesting.
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
            inner = inner.value<QDBusVariant>().variant();
        } else if (inner.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto argument = inner.value<QDBusArgument>();
            // Checked before reading, because asVariant() fits only an argument that holds a
            // variant.
            if (argument.currentType() != QDBusArgument::VariantType)
                return Preference::None;
            inner = argument.asVariant().value<QDBusVariant>().variant();
        } else {
            break;
        }
    }
    // The type must match exactly: an int 1 or a string "1" would convert to a number but is not a
    // valid color-scheme value.
    if (inner.metaType() != QMetaType::fromType<uint>())
        return Preference::None;
    switch (inner.toUInt()) {
    case 1:
        return Preference::Dark;
    case 2:
        return Preference::Light;
    default:
        return Preference::None;
    }
}

void PortalColorScheme::read(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kGroup << kKey;
    // This limit is far longer than kSettleMs, so a slow portal can still set the preference after
    // the timer has settled it.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        answered(method, watcher->reply());
    });
}

void PortalColorScheme::answered(const QString &method, const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        // An overtaken reply loses its value but still settles, as the portal has answered.
        if (!m_changed) {
            setPreference(fromValue(reply.arguments().constFirst()));
            qCInfo(lcScheme) << "the desktop's colour scheme preference:" << nameOf(preference());
        }
        settle();
        return;
    }
    // A portal that has no ReadOne yet says so; any other error (no portal,
    // no such setting, no answer) leaves the preference unknown.
    const QString error = reply.errorName();
    if (method == QLatin1String("ReadOne")
        && (error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
            || error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"))) {
        // The reply comes back to answered() with method "Read", which fails the test above, so
        // there is at most one second try.
        read(QStringLiteral("Read"));
        return;
    }
    qCInfo(lcScheme).noquote() << "no colour scheme from the desktop:" << (error.isEmpty() ? QStringLiteral("no answer") : error);
    settle();
}

// (Its arguments come as the message: Qt does not connect the signal to a
// slot that takes them as QString, QString and QDBusVariant.)
void PortalColorScheme::settingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The portal sends this signal for other settings too; only the one that was read counts here.
    if (arguments.size() != 3 || arguments.at(0).toString() != kGroup || arguments.at(1).toString() != kKey)
        return;
    // Set even when the new value decodes to None, since that is still newer than a pending reply.
    m_changed = true;
    setPreference(fromValue(arguments.at(2)));
    qCInfo(lcScheme) << "the desktop's colour scheme preference is now:" << nameOf(preference());
}

} // namespace brimtile
