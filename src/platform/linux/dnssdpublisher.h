#pragma once

#include <chrono>
#include <optional>

#include <QObject>

#include "platform/servicepublisher.h"

class QDBusServiceWatcher;
class QSocketNotifier;
typedef struct _DNSServiceRef_t *DNSServiceRef;

namespace brimtile {

class Clock;

// DNS-SD through the dns_sd.h API (avahi's compatibility library on Linux),
// driven from the Qt event loop through the library's socket. Without a
// running DNS-SD daemon the service is not announced. The service registers
// again as soon as the daemon appears on the system bus (at its start or
// restart); a registration that fails, or that the daemon drops, is also
// tried again every retryInterval. The compatibility library warns on stderr
// at each registration unless AVAHI_COMPAT_NOWARN is set: the app sets it at
// start.
class DnsSdPublisher final : public QObject, public ServicePublisher {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DnsSdPublisher)

public:
    explicit DnsSdPublisher(Clock &clock, std::chrono::milliseconds retryInterval = std::chrono::seconds(30),
                            QObject *parent = nullptr);
    ~DnsSdPublisher() override;

    void publish(const Service &service) override;
    void withdraw() override;
    bool isAnnounced() const override { return m_announced; }

private:
    void registerService();
    void release();
    void processResult();
    void registrationReply(int errorCode);
    void scheduleRetry();
    void setAnnounced(bool announced);
    void daemonAppeared();
    void daemonVanished();

    static void replyCallback(DNSServiceRef ref, unsigned int flags, int errorCode, const char *name,
                              const char *type, const char *domain, void *context);

    Clock &m_clock;
    std::chrono::milliseconds m_retryInterval;
    std::optional<Service> m_service;
    DNSServiceRef m_ref = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QDBusServiceWatcher *m_daemonWatcher = nullptr;
    bool m_announced = false;
    bool m_failedInCallback = false;
    bool m_reportedUnavailable = false;
    quint64 m_generation = 0;
};

} // namespace brimtile
