#include "platform/linux/sysfsmachinestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The value of KEY=value in a uevent file.
QString ueventValue(const QString &path, QStringView key)
{
    const QStringList lines = attribute(path).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key) && line.size() > key.size() && line.at(key.size()) == QLatin1Char('='))
            return line.mid(key.size() + 1);
    }
    return {};
}

bool isExternalSupplyType(const QString &type)
{
    return type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB")) || type == QLatin1String("BrickID")
           || type == QLatin1String("Wireless");
}

} // namespace

SysfsMachineState::SysfsMachineState(QString sysRoot)
    : m_root(std::move(sysRoot))
{
}

bool SysfsMachineState::isOnBattery() const
{
    const QString base = m_root + QStringLiteral("/class/power_supply/");
    bool hasBattery = false;
    bool batteryDischarging = false;
    bool hasExternalSupply = false;
    bool externalOnline = false;
    for (const QString &name : entries(base)) {
        const QString dir = base + name + QLatin1Char('/');
        // Batteries of mice, keyboards and game pads belong to those devices.
        if (attribute(dir + QStringLiteral("scope")) == QLatin1String("Device"))
            continue;
        const QString type = attribute(dir + QStringLiteral("type"));
        if (type == QLatin1String("Battery")) {
            if (attribute(dir + QStringLiteral("present")) == QLatin1String("0"))
                continue;
            hasBattery = true;
            if (attribute(dir + QStringLiteral("status")) == QLatin1String("Discharging"))
                batteryDischarging = true;
        } else if (isExternalSupplyType(type)) {
            hasExternalSupply = true;
            bool ok = false;
            // USB-C ports report 1 or 2 while a charger is attached.
            if (attribute(dir + QStringLiteral("online")).toInt(&ok) > 0 && ok)
                externalOnline = true;
        }
    }
    if (!hasBattery)
        return false;
    if (hasExternalSupply)
        return !externalOnline;
    // Some machines expose no adapter at all; the battery's own state tells.
    return batteryDischarging;
}

bool SysfsMachineState::isNetworkUp() const
{
    const QString base = m_root + QStringLiteral("/class/net/");
    for (const QString &name : entries(base)) {
        const QString dir = base + name + QLatin1Char('/');
        // Bridges, tunnels, veths and loopback have no backing device.
        if (!QFileInfo::exists(dir + QStringLiteral("device")))
            continue;
        const QString devType = ueventValue(dir + QStringLiteral("uevent"), u"DEVTYPE");
        const bool wifi = QFileInfo::exists(dir + QStringLiteral("wireless"))
                          || QFileInfo::exists(dir + QStringLiteral("phy80211")) || devType == QLatin1String("wlan");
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

bool SysfsMachineState::hasSwitchableMonitor() const
{
    static const QRegularExpression connector(QStringLiteral("^card[0-9]+-(DP|HDMI|DVI)-"));
    const QString base = m_root + QStringLiteral("/class/drm/");
    for (const QString &name : entries(base)) {
        if (!connector.match(name).hasMatch())
            continue;
        if (attribute(base + name + QStringLiteral("/status")) == QLatin1String("connected"))
            return true;
    }
    return false;
}

} // namespace brimtile
