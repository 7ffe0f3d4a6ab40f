#pragma once

#include <QString>
#include <QStringList>

namespace brimtile {

// The command lines that suspend, restart and power off the computer.
// The program is given by whoever builds the object: the app passes
// system(), tests pass a script of their own, so that no test can ever
// reach the real commands.
class PowerCommands final {
public:
    struct CommandLine {
        QString program;
        QStringList arguments;
        bool operator==(const CommandLine &) const = default;
    };

    static constexpr const char *kSystemctl = "/usr/bin/systemctl";

    explicit PowerCommands(QString systemctl)
        : m_systemctl(std::move(systemctl))
    {
    }

    // systemd's systemctl, the real thing.
    static PowerCommands system() { return PowerCommands(QString::fromLatin1(kSystemctl)); }

    CommandLine suspend() const { return {m_systemctl, {QStringLiteral("suspend")}}; }
    CommandLine reboot() const { return {m_systemctl, {QStringLiteral("reboot")}}; }
    CommandLine powerOff() const { return {m_systemctl, {QStringLiteral("poweroff")}}; }

private:
    QString m_systemctl;
};

} // namespace brimtile
