#include "platform/linux/portalcolorscheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace brimtile {

namespace {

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
    if (!m_bus.isConnected()) {
        settle();
        return;
    }
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    QTimer::singleShot(kSettleMs, this, [this] { settle(); });
    read(QStringLiteral("ReadOne"));
}

PortalColorScheme::~PortalColorScheme()
{
    if (m_bus.isConnected())
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(settingChanged(QString, QString, QDBusVariant)));
}

ColorScheme::Preference PortalColorScheme::fromValue(const QVariant &value)
{
    QVariant inner = value;
    // A variant arrives as QDBusVariant, or as a QDBusArgument when nested.
    for (int depth = 0; depth < 4; ++depth) {
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
            inner = inner.value<QDBusVariant>().variant();
        } else if (inner.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto argument = inner.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType)
                return Preference::None;
            inner = argument.asVariant().value<QDBusVariant>().variant();
        } else {
            break;
        }
    }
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
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        answered(method, watcher->reply());
    });
}

void PortalColorScheme::answered(const QString &method, const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        if (!m_changed)
            setPreference(fromValue(reply.arguments().constFirst()));
        settle();
        return;
    }
    // A portal that has no ReadOne yet says so; any other error (no portal,
    // no such setting, no answer) leaves the preference unknown.
    const QString error = reply.errorName();
    if (method == QLatin1String("ReadOne")
        && (error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
            || error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface"))) {
        read(QStringLiteral("Read"));
        return;
    }
    settle();
}

void PortalColorScheme::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != kGroup || key != kKey)
        return;
    m_changed = true;
    setPreference(fromValue(value.variant()));
}

} // namespace brimtile
