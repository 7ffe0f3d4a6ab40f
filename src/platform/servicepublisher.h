#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>

namespace brimtile {

// Announces one network service on the local link (DNS-SD). The system picks
// the instance name (the computer's name) and the default domain.
class ServicePublisher {
public:
    struct Service {
        QByteArray type;                                        // "_brimtile._tcp"
        quint16 port = 0;
        std::vector<std::pair<QByteArray, QByteArray>> txt;     // key, value; in this order
    };

    virtual ~ServicePublisher() = default;

    // Registers the service, replacing any earlier one. Failing to reach the
    // system's DNS-SD service is not an error: the service is simply not
    // announced, and onChange reports it once it is.
    virtual void publish(const Service &service) = 0;

    // Removes the service, if any. onChange(false) follows when it had been
    // announced.
    virtual void withdraw() = 0;

    // True after the system reported the service registered, false after it
    // reported it gone, and false after withdraw().
    virtual bool isAnnounced() const = 0;

    // Called with the new value whenever isAnnounced() changes.
    void setOnChange(std::function<void(bool announced)> onChange) { m_onChange = std::move(onChange); }

protected:
    void announcedChanged(bool announced)
    {
        if (m_onChange)
            m_onChange(announced);
    }

private:
    std::function<void(bool)> m_onChange;
};

} // namespace brimtile
