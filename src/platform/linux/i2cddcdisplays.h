#pragma once

#include <QString>

#include "platform/ddcbus.h"

namespace brimtile {

// DDC/CI over the kernel's i2c-dev devices. The first connected display
// connector in the DRM class folder (sorted by name) that is not a built-in
// panel (eDP, LVDS, DSI) and has a DDC channel ("ddc" link, or an i2c-N
// folder of a DisplayPort AUX channel) wins; its channel is /dev/i2c-N.
// The roots are injectable so that tests can use a fixture tree.
class I2cDdcDisplays final : public DdcDisplays {
public:
    explicit I2cDdcDisplays(QString drmRoot = QStringLiteral("/sys/class/drm"),
                            QString devRoot = QStringLiteral("/dev"));

    std::shared_ptr<DdcBus> externalDisplay() override;

    // The device path of the first external display's channel, or empty.
    // Reads only the class folder, never the bus.
    QString externalDevicePath() const;

private:
    QString m_drmRoot;
    QString m_devRoot;
};

} // namespace brimtile
