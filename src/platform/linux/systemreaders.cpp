/*
 * Reads CPU, memory, disk, network, battery and GPU figures from proc, sysfs and statvfs below a
 * configurable root. The query methods are const and keep nothing between calls, so each call
 * reads the current state and a caller that wants rates must compare two readings itself. They
 * share small helpers that turn a file into bytes, trimmed text or a number, and that pass a
 * failure on as an empty optional. A query gives an empty optional when its essential data is
 * missing, while optional parts are skipped or count as zero.
 */
#include "platform/systemreaders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brimtile {

namespace {

constexpr quint64 kMaxU64 = std::numeric_limits<quint64>::max();

// Tests against the room left above b, since a + b itself would wrap: with a one below the maximum
// and b = 2, the sum is held at the maximum.
quint64 saturatingAdd(quint64 a, quint64 b)
{
    return a > kMaxU64 - b ? kMaxU64 : a + b;
}

quint64 saturatingMultiply(quint64 a, quint64 b)
{
    // The zero test comes first because it protects the division.
    if (a != 0 && b > kMaxU64 / a)
        return kMaxU64;
    return a * b;
}

// Reads a small file whole (proc and sysfs files report no size).
std::optional<QByteArray> readSmallFile(const QString &path, qsizetype limit = 1 << 20)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        // Reads until end of file instead of trusting a reported size. An interrupted read is
        // tried again; any other error discards what was gathered, so callers do not parse half a
        // file.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        // A file over the limit, 1 MiB by default, counts as unreadable rather than being cut
        // short.
        if (bytes.size() > limit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

// An empty file gives an empty array, not an empty optional; readInteger() then rejects it because
// the conversion fails.
std::optional<QByteArray> readText(const QString &path)
{
    auto bytes = readSmallFile(path);
    if (!bytes)
        return std::nullopt;
    return bytes->trimmed();
}

std::optional<qint64> readInteger(const QString &path)
{
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<quint64> parseUnsigned(const QByteArray &text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

class LinuxSystemReaders final : public SystemReaders {
public:
    explicit LinuxSystemReaders(QString root)
        : m_root(std::move(root))
    {
        // path() appends relative names directly, so the root must end in a slash: "/fixture"
        // becomes "/fixture/" and then "/fixture/proc/stat".
        if (!m_root.endsWith(u'/'))
            m_root.append(u'/');
    }

    std::optional<CpuTicks> cpuTicks() const override;
    std::optional<MemoryCounters> memory() const override;
    std::optional<DiskCapacity> disk() const override;
    std::optional<QMap<QString, InterfaceCounters>> interfaceCounters() const override;
    std::optional<BatteryReading> battery() const override;
    std::optional<int> gpuBusyPercent() const override;

private:
    QString path(QStringView relative) const { return m_root + relative.toString(); }

    QString m_root;
};

std::optional<CpuTicks> LinuxSystemReaders::cpuTicks() const
{
    const auto bytes = readSmallFile(path(u"proc/stat"));
    if (!bytes)
        return std::nullopt;
    // The first line sums every CPU: "cpu  user nice system idle iowait ...".
    const qsizetype end = bytes->indexOf('\n');
    const QByteArray line = bytes->left(end < 0 ? bytes->size() : end);
    // simplified() folds the double space after "cpu" into one; otherwise split() would yield an
    // empty field and shift the columns by one.
    const QByteArrayList fields = line.simplified().split(' ');
    if (fields.size() < 5 || fields.at(0) != "cpu")
        return std::nullopt;
    CpuTicks ticks;
    // At least four counters are required. Columns beyond FieldCount are ignored, and a line with
    // fewer columns leaves the remaining entries as CpuTicks initialises them.
    for (int i = 0; i < CpuTicks::FieldCount && i + 1 < fields.size(); ++i) {
        const auto value = parseUnsigned(fields.at(i + 1));
        if (!value)
            return std::nullopt;
        ticks.ticks[i] = *value;
    }
    return ticks;
}

std::optional<MemoryCounters> LinuxSystemReaders::memory() const
{
    const auto bytes = readSmallFile(path(u"proc/meminfo"));
    if (!bytes)
        return std::nullopt;
    QMap<QByteArray, quint64> kib;
    for (const QByteArray &line : bytes->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // The unit is split off here: "MemTotal:  16000 kB" gives the parts "16000" and "kB", and
        // only the first is parsed.
        const QByteArrayList parts = line.mid(colon + 1).simplified().split(' ');
        if (parts.isEmpty())
            continue;
        if (const auto value = parseUnsigned(parts.at(0)))
            kib.insert(line.left(colon), *value);
    }
    // These two keys are required. Other keys may be absent, as they depend on the kernel, and
    // then count as zero through the map's default value.
    if (!kib.contains("MemTotal") || !kib.contains("AnonPages"))
        return std::nullopt;
    // The amounts in meminfo are in KiB, so 16000 becomes 16384000 bytes.
    const auto bytesOf = [&](const char *key) { return saturatingMultiply(kib.value(key), 1024); };
    MemoryCounters memory;
    memory.total = bytesOf("MemTotal");
    memory.apps = saturatingAdd(bytesOf("AnonPages"), bytesOf("Shmem"));
    for (const char *key : {"SUnreclaim", "KernelStack", "PageTables", "SecPageTables", "Percpu"})
        memory.wired = saturatingAdd(memory.wired, bytesOf(key));
    memory.compressed = bytesOf("Zswap");
    // zram devices: the third field of mm_stat is the memory the pool uses.
    const QDir block(path(u"sys/block"));
    for (const QString &device : block.entryList({QStringLiteral("zram*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        const auto stat = readSmallFile(block.filePath(device + QStringLiteral("/mm_stat")));
        if (!stat)
            continue;
        const QByteArrayList fields = stat->simplified().split(' ');
        // This field is already in bytes, so it is added without the factor of 1024 used for
        // meminfo. A device without a readable mm_stat is passed over.
        if (fields.size() >= 3) {
            if (const auto used = parseUnsigned(fields.at(2)))
                memory.compressed = saturatingAdd(memory.compressed, *used);
        }
    }
    return memory;
}

std::optional<DiskCapacity> LinuxSystemReaders::disk() const
{
    struct statvfs info{};
    const QByteArray native = QFile::encodeName(m_root);
    if (::statvfs(native.constData(), &info) != 0)
        return std::nullopt;
    // Block counts are in units of f_frsize; f_bsize stands in when that is zero. The free amount
    // uses f_bavail, which leaves out blocks reserved for privileged users.
    const quint64 unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    return DiskCapacity{saturatingMultiply(info.f_blocks, unit), saturatingMultiply(info.f_bavail, unit)};
}

std::optional<QMap<QString, InterfaceCounters>> LinuxSystemReaders::interfaceCounters() const
{
    const auto bytes = readSmallFile(path(u"proc/net/dev"));
    if (!bytes)
        return std::nullopt;
    constexpr qint64 kUp = 0x1;
    constexpr qint64 kLoopback = 0x8;
    QMap<QString, InterfaceCounters> counters;
    bool anyInterface = false;
    for (const QByteArray &line : bytes->split('\n')) {
        // "  eth0: rx_bytes rx_packets ... (8 receive fields) tx_bytes ..."
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QString name = QString::fromUtf8(line.left(colon).trimmed());
        const QByteArrayList fields = line.mid(colon + 1).simplified().split(' ');
        // The name becomes part of a sysfs path below, so one with a slash is refused. Nine fields
        // are needed because the sent bytes follow the eight receive fields, at index 8.
        if (name.isEmpty() || name.contains(u'/') || fields.size() < 9)
            continue;
        const auto received = parseUnsigned(fields.at(0));
        const auto sent = parseUnsigned(fields.at(8));
        if (!received || !sent)
            continue;
        // Set before the filters below, so a machine with only loopback gives an empty map, while
        // a table with no usable line gives an empty optional.
        anyInterface = true;
        const QString folder = path(u"sys/class/net/") + name;
        const auto flagsText = readText(folder + QStringLiteral("/flags"));
        if (!flagsText)
            continue;
        bool ok = false;
        // Base 0 accepts the kernel's "0x" prefix. For example, 0x1003 has the up bit set and the
        // loopback bit clear, so the interface goes on to the next test.
        const qint64 flags = flagsText->toLongLong(&ok, 0);
        if (!ok || !(flags & kUp) || (flags & kLoopback))
            continue;
        if (!QFileInfo::exists(folder + QStringLiteral("/device")))
            continue; // bridges, tunnels, veth and other virtual links
        counters.insert(name, InterfaceCounters{*received, *sent});
    }
    if (!anyInterface)
        return std::nullopt;
    return counters;
}

std::optional<BatteryReading> LinuxSystemReaders::battery() const
{
    const QDir supplies(path(u"sys/class/power_supply"));
    const QStringList names = supplies.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Three states are kept apart: no supply seen, supplies seen but all offline, and at least one
    // online. The plugged value below depends on the difference.
    std::optional<bool> externalPower; // any external supply online; nothing when none exists
    QString batteryFolder;
    for (const QString &name : names) {
        const QString folder = supplies.filePath(name) + u'/';
        // Supplies of mice, keyboards and game pads belong to those devices.
        if (readText(folder + QStringLiteral("scope")).value_or(QByteArray()) == "Device")
            continue;
        const auto type = readText(folder + QStringLiteral("type"));
        if (!type)
            continue;
        if (*type == "Mains" || type->startsWith("USB") || *type == "BrickID" || *type == "Wireless") {
            // USB-C ports report 1 or 2 while a charger is attached.
            const bool online = readInteger(folder + QStringLiteral("online")).value_or(0) >= 1;
            externalPower = externalPower.value_or(false) || online;
            continue;
        }
        // The first usable battery in name order is reported and later ones are ignored. The loop
        // still runs on, since external supplies may come after it.
        if (*type != "Battery" || !batteryFolder.isEmpty())
            continue;
        // A missing "present" file counts as present. An empty bay is skipped before it can take
        // the place of a later battery.
        if (readInteger(folder + QStringLiteral("present")).value_or(1) == 0)
            continue;
        batteryFolder = folder;
    }
    if (batteryFolder.isEmpty())
        return std::nullopt;

    const auto value = [&](const char *file) { return readInteger(batteryFolder + QLatin1String(file)); };
    // Energy (µWh, µW) or charge (µAh, µA), whichever the driver reports.
    std::optional<qint64> now = value("energy_now");
    std::optional<qint64> full = value("energy_full");
    std::optional<qint64> rate = value("power_now");
    // All three values change over together, because an energy amount divided by a current, or a
    // charge by a power, would not give hours.
    if (!now || !full) {
        now = value("charge_now");
        full = value("charge_full");
        rate = value("current_now");
    }
    int level = 0;
    if (const auto capacity = value("capacity")) {
        level = static_cast<int>(std::clamp<qint64>(*capacity, 0, 100));
    } else if (now && full && *full >= 1) {
        // Used when the driver gives no capacity: 30000000 of 50000000 gives level 60. A full
        // value below 1 is refused above, which also rules out dividing by zero.
        level = static_cast<int>(std::clamp<qint64>(std::max<qint64>(*now, 0) * 100 / *full, 0, 100));
    } else {
        return std::nullopt;
    }
    const QByteArray status = readText(batteryFolder + QStringLiteral("status")).value_or(QByteArray());
    BatteryReading reading;
    reading.level = level;
    reading.charging = status == "Charging";
    // Some machines list no adapter at all; then only a discharging battery
    // tells that the machine runs on it.
    reading.plugged = externalPower.value_or(status != "Discharging");

    const auto minutesFrom = [](std::optional<qint64> seconds) -> std::optional<int> {
        // Less than a minute gives no estimate rather than 0. Whole minutes are rounded down, so
        // 3599 seconds give 59.
        if (!seconds || *seconds < 60)
            return std::nullopt;
        return static_cast<int>(std::min<qint64>(*seconds / 60, std::numeric_limits<int>::max()));
    };
    const auto minutesAtRate = [&](std::optional<qint64> amount) -> std::optional<int> {
        if (!amount || !rate || *rate == 0 || *amount <= 0)
            return std::nullopt;
        // The sign of the rate is dropped, as some drivers report a negative one while
        // discharging. 24000000 µWh at 12000000 µW is 2 hours, so 120 minutes.
        const double hours = static_cast<double>(*amount) / std::abs(static_cast<double>(*rate));
        // Capped before the cast, because converting a double beyond the range of int is
        // undefined.
        const double minutes = std::min(hours * 60.0, static_cast<double>(std::numeric_limits<int>::max()));
        if (!(minutes >= 1))
            return std::nullopt;
        return static_cast<int>(minutes);
    };
    // minutesLeft means time to full while charging and time to empty when unplugged. A plugged
    // battery that is not charging gets no estimate. The driver's own time is preferred over the
    // computed one.
    if (reading.charging) {
        reading.minutesLeft = minutesFrom(value("time_to_full_now"));
        if (!reading.minutesLeft && now && full)
            reading.minutesLeft = minutesAtRate(*full - *now);
    } else if (!reading.plugged) {
        reading.minutesLeft = minutesFrom(value("time_to_empty_now"));
        if (!reading.minutesLeft)
            reading.minutesLeft = minutesAtRate(now);
    }
    return reading;
}

std::optional<int> LinuxSystemReaders::gpuBusyPercent() const
{
    const QDir drm(path(u"sys/class/drm"));
    std::optional<qint64> best;
    for (const QString &card : drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        // Only the cards themselves, not their connectors ("card0-DP-1").
        bool isNumber = false;
        // The text after "card" must be a number in full: "card1" leaves "1" and passes,
        // "card0-DP-1" leaves "0-DP-1" and fails.
        card.mid(4).toUInt(&isNumber);
        if (!isNumber)
            continue;
        const auto busy = readInteger(drm.filePath(card + QStringLiteral("/device/gpu_busy_percent")));
        // Keeps the busiest card: readings of 30 and 70 give 70. The -1 lets a first reading of 0
        // count, so an idle card differs from no card that reports.
        if (busy && *busy >= best.value_or(-1))
            best = std::clamp<qint64>(*busy, 0, 100);
    }
    if (!best)
        return std::nullopt;
    return static_cast<int>(*best);
}

} // namespace

std::unique_ptr<SystemReaders> makeSystemReaders(const QString &root)
{
    return std::make_unique<LinuxSystemReaders>(root);
}

} // namespace brimtile
