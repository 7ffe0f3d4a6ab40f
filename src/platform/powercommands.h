#pragma once

#include <QString>
#include <QStringList>

#include "base/environment.h"

namespace brimtile {

// The command lines that suspend, restart and power off the computer, and
// the environment they run with. The program is given by whoever builds the
// object: the app passes system(), tests pass a script of their own, so
// that no test can ever reach the real commands.
class PowerCommands final {
public:
    struct CommandLine {
        QString program;
        QStringList arguments;
        bool operator==(const CommandLine &) const = default;
    };

    static constexpr const char *kSystemctl = "/usr/bin/systemctl";

    PowerCommands(QString systemctl, Environment environment)
        : m_systemctl(std::move(systemctl))
        , m_environment(std::move(environment))
    {
    }

    // systemd's systemctl, the real thing, run with environment.
    static PowerCommands system(Environment environment)
    {
        return PowerCommands(QString::fromLatin1(kSystemctl), std::move(environment));
    }

    CommandLine suspend() const { return {m_systemctl, {QStringLiteral("suspend")}}; }
    CommandLine reboot() const { return {m_systemctl, {QStringLiteral("reboot")}}; }
    CommandLine powerOff() const { return {m_systemctl, {QStringLiteral("poweroff")}}; }
    const Environment &environment() const { return m_environment; }

private:
    QString m_systemctl;
    Environment m_environment;
};

} // namespace brimtile
