#pragma once

#include <QString>

#include "platform/machinestate.h"

namespace brimtile {

// Reads the kernel's sysfs tree: power_supply for the battery, net for the
// network links, drm for the display connectors. The root is a parameter so
// that tests can point it at a fixture tree.
class SysfsMachineState final : public MachineState {
public:
    explicit SysfsMachineState(QString sysRoot = QStringLiteral("/sys"));

    bool isOnBattery() const override;
    bool isNetworkUp() const override;
    bool hasSwitchableMonitor() const override;

private:
    QString m_root;
};

} // namespace brimtile
