#pragma once

#include <map>
#include <memory>
#include <mutex>

#include <QString>

#include "platform/ddcbus.h"

namespace brimtile {

// DDC/CI over the kernel's i2c-dev devices. The first connected display
// connector in the DRM class folder (sorted by name) that is not a built-in
// panel (eDP, LVDS, DSI) and has a DDC channel ("ddc" link, or an i2c-N
// folder of a DisplayPort AUX channel) wins; its channel is /dev/i2c-N.
// The roots are injectable so that tests can use a fixture tree. Buses
// opened on one device path share one exchange mutex, kept by this object
// (and by the buses, which may outlive it).
class I2cDdcDisplays final : public DdcDisplays {
public:
    explicit I2cDdcDisplays(QString drmRoot = QStringLiteral("/sys/class/drm"),
                            QString devRoot = QStringLiteral("/dev"));

    std::shared_ptr<DdcBus> externalDisplay() override;

    // The device path of the first external display's channel, or empty.
    // Reads only the class folder, never the bus.
    QString externalDevicePath() const;

private:
    // One mutex per device path.
    struct BusLocks {
        std::mutex guard;
        std::map<QString, std::shared_ptr<std::mutex>> byPath;
    };
    std::shared_ptr<std::mutex> mutexFor(const QString &path);

    QString m_drmRoot;
    QString m_devRoot;
    BusLocks m_locks;
};

} // namespace brimtile
