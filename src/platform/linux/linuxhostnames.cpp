/*
 * Looks up the machine's names, trying sources in turn until one gives non-blank text.
 * computerName() asks the bus, then the machine-info file, then falls back to hostName(), which
 * localHostName() also builds on. Blank text becomes "nothing" at each source, and that is what
 * lets the next one have its turn. Nothing is cached, so each call asks again.
 */
#include "platform/linux/linuxhostnames.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QSysInfo>

namespace brimtile {

namespace {

std::optional<QString> nonEmpty(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> prettyHostNameFromBus()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
    // Blocks the calling thread for at most 1000 ms; after that the lookup goes on without the
    // bus.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Properties.Get wraps its result in a variant. A reply of another shape unwraps to an invalid
    // value, which the type check below turns away.
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return nonEmpty(value.toString());
}

} // namespace

std::unique_ptr<HostNames> makeSystemHostNames()
{
    return std::make_unique<LinuxHostNames>();
}

LinuxHostNames::LinuxHostNames()
    : LinuxHostNames(Sources())
{
}

LinuxHostNames::LinuxHostNames(Sources sources)
    : m_sources(std::move(sources))
{
}

std::optional<QString> LinuxHostNames::prettyHostNameFromMachineInfo(const QByteArray &text)
{
    // The last assignment in the text decides: a later one that is empty or malformed also clears
    // an earlier good value.
    std::optional<QString> found;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_HOSTNAME="))
            continue;
        // sizeof counts the literal's closing NUL, hence the minus one.
        const QByteArray raw = line.mid(int(sizeof("PRETTY_HOSTNAME=") - 1));
        // Shell-style value: quotes group, a backslash escapes the next
        // character outside single quotes.
        QByteArray value;
        char quote = 0;
        bool ok = true;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            // Tested before the backslash, which is an ordinary character inside single quotes.
            // Quotes may start and stop within a value: 'a'"b"c gives abc, and "Lab \"A\"" gives
            // Lab "A".
            if (quote == '\'') {
                if (c == '\'')
                    quote = 0;
                else
                    value.append(c);
            } else if (c == '\\') {
                // A backslash at the end of the line has nothing to escape, so the whole value is
                // rejected.
                if (++i >= raw.size()) {
                    ok = false;
                    break;
                }
                value.append(raw[i]);
            } else if (quote == '"') {
                if (c == '"')
                    quote = 0;
                else
                    value.append(c);
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else {
                value.append(c);
            }
        }
        // A quote still open at the end of the line also makes the value malformed.
        if (ok && quote == 0)
            found = nonEmpty(QString::fromUtf8(value));
        else
            found.reset();
    }
    return found;
}

std::optional<QString> LinuxHostNames::computerName() const
{
    if (m_sources.useBus) {
        if (auto name = prettyHostNameFromBus())
            return name;
    }
    QFile file(m_sources.machineInfoPath);
    if (file.open(QIODevice::ReadOnly)) {
        if (auto name = prettyHostNameFromMachineInfo(file.read(64 * 1024)))
            return name;
    }
    return hostName();
}

std::optional<QString> LinuxHostNames::hostName() const
{
    // An override that is set but blank means "no host name"; the system is not asked instead.
    if (m_sources.hostName)
        return nonEmpty(*m_sources.hostName);
    return nonEmpty(QSysInfo::machineHostName());
}

std::optional<QString> LinuxHostNames::localHostName() const
{
    const auto host = hostName();
    if (!host)
        return std::nullopt;
    // "box.example.org" announces itself as "box.local".
    const QString label = host->section(QLatin1Char('.'), 0, 0);
    // A name such as ".example" has an empty first label, and "localhost" (also from
    // "localhost.localdomain") does not tell one machine from another.
    if (label.isEmpty() || label == QLatin1String("localhost"))
        return std::nullopt;
    return label;
}

} // namespace brimtile
