#pragma once

#include <QStringList>

#include "platform/servicepublisher.h"

namespace brimtile {

// Records what the server asks for; a test decides when the "system" reports
// the service added or removed.
class FakeServicePublisher final : public ServicePublisher {
public:
    void publish(const Service &service) override
    {
        withdraw();
        current = service;
        published = true;
        calls << QStringLiteral("publish:%1").arg(service.port);
        if (autoAnnounce)
            report(true);
    }

    void withdraw() override
    {
        if (!published)
            return;
        published = false;
        calls << QStringLiteral("withdraw");
        report(false);
    }

    bool isAnnounced() const override { return m_announced; }

    // The system's report.
    void report(bool announced)
    {
        if (announced == m_announced)
            return;
        m_announced = announced;
        announcedChanged(announced);
    }

    bool autoAnnounce = true;
    bool published = false;
    Service current;
    QStringList calls;

private:
    bool m_announced = false;
};

} // namespace brimtile
