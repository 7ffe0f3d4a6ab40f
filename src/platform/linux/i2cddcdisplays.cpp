/*
 * Finds the first external display's DDC channel in the DRM class folder, opens the matching i2c
 * device and hands back a bus object that owns the descriptor. The search runs again on each
 * externalDisplay() call, so a newly plugged monitor is seen at the next call. write() and read()
 * take no lock themselves: callers hold the bus's exchangeMutex() around a whole exchange, and
 * buses on one path share that mutex.
 */
#include "platform/linux/i2cddcdisplays.h"

#include <map>

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace brimtile {

namespace {

constexpr int kChipAddress = 0x37;
constexpr unsigned char kHostAddress = 0x51;

class I2cBus final : public DdcBus {
public:
    I2cBus(int fd, std::shared_ptr<std::mutex> mutex)
        : m_fd(fd)
        , m_mutex(std::move(mutex))
    {
    }
    ~I2cBus() override { ::close(m_fd); }
    I2cBus(const I2cBus &) = delete;
    I2cBus &operator=(const I2cBus &) = delete;

    bool write(const QByteArray &packet) override
    {
        // The kernel adds the chip address set through I2C_SLAVE, so the buffer itself starts with
        // the host address byte: a 5-byte packet becomes a 6-byte write, and anything shorter
        // counts as failure.
        QByteArray bytes;
        bytes.append(char(kHostAddress));
        bytes.append(packet);
        const ssize_t written = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        return written == bytes.size();
    }

    std::optional<QByteArray> read(int count) override
    {
        QByteArray buffer(count, '\0');
        const ssize_t got = ::read(m_fd, buffer.data(), size_t(count));
        if (got < 0)
            return std::nullopt;
        return buffer;
    }

    std::mutex &exchangeMutex() override { return *m_mutex; }

private:
    int m_fd;
    std::shared_ptr<std::mutex> m_mutex;
};

bool isBuiltInPanel(const QString &connectorName)
{
    // Matches "card0-eDP-1" but not "card0-HDMI-A-1".
    static const QRegularExpression builtIn(QStringLiteral("^card\\d+-(eDP|LVDS|DSI)(-|$)"));
    return builtIn.match(connectorName).hasMatch();
}

QString readTrimmed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // sysfs ends its values with a newline, which would break the exact comparison with
    // "connected".
    return QString::fromUtf8(file.read(256)).trimmed();
}

// The i2c-N name of a connector's DDC channel, or empty.
QString channelName(const QDir &connector)
{
    static const QRegularExpression i2cName(QStringLiteral("^i2c-\\d+$"));
    const QFileInfo ddc(connector.filePath(QStringLiteral("ddc")));
    if (ddc.exists()) {
        // A link to ".../i2c-4" gives "i2c-4". An entry that is no link keeps its own name, "ddc",
        // which fails the pattern, so the search goes on to the child folders.
        const QString target = QFileInfo(ddc.symLinkTarget().isEmpty() ? ddc.filePath() : ddc.symLinkTarget())
                                   .fileName();
        if (i2cName.match(target).hasMatch())
            return target;
    }
    const QStringList children = connector.entryList({QStringLiteral("i2c-*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    for (const QString &child : children) {
        if (i2cName.match(child).hasMatch())
            return child;
    }
    return {};
}

} // namespace

I2cDdcDisplays::I2cDdcDisplays(QString drmRoot, QString devRoot)
    : m_drmRoot(std::move(drmRoot))
    , m_devRoot(std::move(devRoot))
{
}

std::shared_ptr<std::mutex> I2cDdcDisplays::mutexFor(const QString &path)
{
    std::lock_guard lock(m_locks.guard);
    // A new path gets an empty slot, filled below. Slots are never removed, so a path keeps its
    // mutex for as long as this object lives.
    auto &slot = m_locks.byPath[path];
    if (!slot)
        slot = std::make_shared<std::mutex>();
    return slot;
}

QString I2cDdcDisplays::externalDevicePath() const
{
    static const QRegularExpression connectorName(QStringLiteral("^card\\d+-.+$"));
    const QDir root(m_drmRoot);
    // Sorting by name keeps the choice stable when several displays are connected.
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (!connectorName.match(entry).hasMatch() || isBuiltInPanel(entry))
            continue;
        const QDir connector(root.filePath(entry));
        if (readTrimmed(connector.filePath(QStringLiteral("status"))) != QLatin1String("connected"))
            continue;
        const QString channel = channelName(connector);
        if (!channel.isEmpty())
            return QDir(m_devRoot).filePath(channel);
    }
    return {};
}

std::shared_ptr<DdcBus> I2cDdcDisplays::externalDisplay()
{
    const QString path = externalDevicePath();
    if (path.isEmpty())
        return nullptr;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Binds the descriptor to the display's address before any transfer. No I2cBus owns the
    // descriptor yet, so a failure has to close it here.
    if (::ioctl(fd, I2C_SLAVE, kChipAddress) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<I2cBus>(fd, mutexFor(path));
}

} // namespace brimtile
