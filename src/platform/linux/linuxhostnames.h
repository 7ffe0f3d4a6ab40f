#pragma once

#include "platform/hostnames.h"

namespace brimtile {

// Host names on Linux.
//
// The computer name is systemd-hostnamed's pretty host name when the system
// bus answers with a non-empty one, else PRETTY_HOSTNAME of
// /etc/machine-info, else the host name. The local host name is the first
// label of the host name. The bus is optional: without it the file and the
// host name are used.
class LinuxHostNames final : public HostNames {
public:
    struct Sources {
        bool useBus = true;
        QString machineInfoPath = QStringLiteral("/etc/machine-info");
        std::optional<QString> hostName; // nothing: ask the system
    };

    LinuxHostNames();
    explicit LinuxHostNames(Sources sources);

    std::optional<QString> computerName() const override;
    std::optional<QString> localHostName() const override;

    // PRETTY_HOSTNAME of a machine-info text (shell-style KEY=value lines).
    static std::optional<QString> prettyHostNameFromMachineInfo(const QByteArray &text);

private:
    std::optional<QString> hostName() const;

    Sources m_sources;
};

} // namespace brimtile
