/*
 * Writes, removes and reads back a desktop entry that starts the program at login. entryText
 * builds the entry, with a marker variable in its command, and readStatus looks for that same
 * marker to recognise it. setEnabled changes the file and then takes the new state from
 * readStatus, so the signals follow the file and not the request.
 */
#include "actions/launchatlogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "base/logging.h"
#include "base/storedfile.h"

namespace brimtile {

LaunchAtLogin::LaunchAtLogin(QObject *parent)
    : LaunchAtLogin(defaultAutostartFolder(), QCoreApplication::applicationFilePath(), parent)
{
}

LaunchAtLogin::LaunchAtLogin(QString autostartFolder, QString executable, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(autostartFolder))
    , m_executable(std::move(executable))
{
    m_isEnabled = readStatus();
    m_needsApproval = false;
}

QString LaunchAtLogin::defaultAutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path counts as unset, as the XDG base directory rules ask.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

bool LaunchAtLogin::isLoginStart()
{
    return qEnvironmentVariable(kLoginStartVariable) == QLatin1String("1");
}

// Escapes in two layers, and the order matters: the loop applies the quoting rule, then the string
// rule doubles every backslash, including those the loop added. So a$b becomes a\$b in the loop
// and a\\$b at the end, and a single backslash ends up as four.
QString LaunchAtLogin::quoteExecArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    // A field code starts with "%": a literal one is written twice.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The desktop-entry string escape: a backslash is written twice.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return out;
}

QString LaunchAtLogin::escapeString(const QString &value)
{
    QString out;
    // A single pass over the input, so the backslash written for a line break is not escaped
    // again.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    // Spaces around the value would be taken for the file's layout.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QStringLiteral("\\s"));
    // A value that is just one space has already become \s here, so it is not replaced twice.
    if (out.endsWith(QLatin1Char(' ')))
        out.replace(out.size() - 1, 1, QStringLiteral("\\s"));
    return out;
}

QString LaunchAtLogin::entryPath() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(kAppId) + QStringLiteral(".desktop");
}

QString LaunchAtLogin::entryText() const
{
    // Both places are filled by one arg() call: with two chained calls, a %2 inside the first
    // value would be taken for a place to fill.
    QString exec = QStringLiteral("env %1=1 %2").arg(QLatin1String(kLoginStartVariable), quoteExecArgument(m_executable));
    // A raw line break would end the Exec value and turn the rest into a line of its own.
    exec.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Brimtile\n"
                          "Icon=brimtile\n"
                          "Exec=%1\n"
                          "TryExec=%2\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec, escapeString(m_executable));
}

// Enabled means that the file opens, its main group has an Exec line with the marker, and no line
// of that group switches it off.
bool LaunchAtLogin::readStatus() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Must stay equal to what entryText puts before the program, or an entry just written would
    // read as disabled.
    const QByteArray marker = QByteArray(kLoginStartVariable) + "=1";
    bool inEntry = false;
    bool ours = false;
    bool hidden = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as desktop actions, can have Exec lines of their own, which must
            // not count.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        if (line.startsWith("Exec=") && line.contains(marker))
            ours = true;
        else if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            hidden = true;
    }
    return ours && !hidden;
}

void LaunchAtLogin::setEnabled(bool enabled)
{
    if (enabled) {
        if (const Status written = writeFileAtomically(entryPath(), entryText().toUtf8()); !written)
            qCWarning(lcData) << "cannot write" << entryPath() << written.error().message;
    } else {
        QFile::remove(entryPath());
    }
    // Read back after a failed write too: the state then stays with whatever the file still holds.
    setIsEnabled(readStatus());
    setNeedsApproval(false);
}

void LaunchAtLogin::setIsEnabled(bool value)
{
    if (value == m_isEnabled)
        return;
    // Stored before the signal, so that a slot reading isEnabled sees the new value.
    m_isEnabled = value;
    Q_EMIT isEnabledChanged();
}

void LaunchAtLogin::setNeedsApproval(bool value)
{
    if (value == m_needsApproval)
        return;
    m_needsApproval = value;
    Q_EMIT needsApprovalChanged();
}

} // namespace brimtile
