/*
 * Keeps one service registered with the DNS-SD daemon, trying again after failures. publish()
 * stores the service and registerService() opens a library reference whose socket drives
 * processResult(). The daemon's answer comes back through replyCallback() to registrationReply(),
 * and only there does the state turn to announced. A failure releases the reference and schedules
 * another attempt, while the bus watcher reacts sooner when the daemon comes or goes. A non-null
 * m_ref means a registration is pending or held.
 */
#include "platform/linux/dnssdpublisher.h"

#include <arpa/inet.h>
#include <dns_sd.h>

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include "base/clock.h"

Q_LOGGING_CATEGORY(lcDnsSd, "marlo.brimtile.dnssd")

namespace brimtile {

namespace {
// The name avahi-daemon owns on the system bus while it runs.
const char kAvahiService[] = "org.freedesktop.Avahi";
} // namespace

DnsSdPublisher::DnsSdPublisher(Clock &clock, std::chrono::milliseconds retryInterval, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_retryInterval(retryInterval)
{
    // Watching only adds a match rule on the bus; nothing here waits for the
    // daemon. Without a system bus there is nothing to watch and the timer
    // alone brings the service back.
    m_daemonWatcher = new QDBusServiceWatcher(QString::fromLatin1(kAvahiService), QDBusConnection::systemBus(),
                                              QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_daemonWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                // A direct handover carries both owners, so the old registration is dropped before
                // a new one is made.
                if (!oldOwner.isEmpty())
                    daemonVanished();
                if (!newOwner.isEmpty())
                    daemonAppeared();
            });
}

DnsSdPublisher::~DnsSdPublisher()
{
    release();
}

void DnsSdPublisher::publish(const Service &service)
{
    release();
    m_service = service;
    // Outdates any retry still pending for the previous service.
    ++m_generation;
    registerService();
}

void DnsSdPublisher::withdraw()
{
    m_service.reset();
    ++m_generation;
    release();
    setAnnounced(false);
}

void DnsSdPublisher::registerService()
{
    if (!m_service || m_ref)
        return;
    TXTRecordRef txt;
    TXTRecordCreate(&txt, 0, nullptr);
    bool txtOk = true;
    for (const auto &[key, value] : m_service->txt) {
        // The length is passed as one byte, where 256 would wrap to 0. A longer value is refused,
        // err stays kDNSServiceErr_BadParam and the failure path below is taken.
        if (value.size() > 255
            || TXTRecordSetValue(&txt, key.constData(), static_cast<uint8_t>(value.size()), value.constData())
                != kDNSServiceErr_NoError)
            txtOk = false;
    }
    DNSServiceErrorType err = kDNSServiceErr_BadParam;
    if (txtOk) {
        // A null name lets the library use the machine's name, and the port goes in network byte
        // order. Success here only means the request was accepted: the outcome arrives in
        // replyCallback().
        err = DNSServiceRegister(&m_ref, 0, 0, nullptr, m_service->type.constData(), nullptr, nullptr,
                                 htons(m_service->port), TXTRecordGetLength(&txt), TXTRecordGetBytesPtr(&txt),
                                 &DnsSdPublisher::replyCallback, this);
    }
    // Freed only after registering, which reads the record's bytes.
    TXTRecordDeallocate(&txt);
    if (err != kDNSServiceErr_NoError) {
        m_ref = nullptr;
        // Logged once per outage: the flag clears when a registration succeeds, so repeated
        // retries stay quiet.
        if (!m_reportedUnavailable)
            qCInfo(lcDnsSd) << "DNS-SD service unavailable, error" << err << "- not announced";
        m_reportedUnavailable = true;
        scheduleRetry();
        return;
    }
    const int fd = DNSServiceRefSockFD(m_ref);
    if (fd < 0) {
        release();
        scheduleRetry();
        return;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DnsSdPublisher::processResult);
}

void DnsSdPublisher::release()
{
    // The notifier goes first, because deallocating the reference closes the socket it watches.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_ref) {
        DNSServiceRefDeallocate(m_ref);
        m_ref = nullptr;
    }
}

void DnsSdPublisher::processResult()
{
    if (!m_ref)
        return;
    m_failedInCallback = false;
    // Runs replyCallback() before returning, and would block with no data waiting, hence the call
    // only when the socket is readable.
    const DNSServiceErrorType err = DNSServiceProcessResult(m_ref);
    if (err != kDNSServiceErr_NoError || m_failedInCallback) {
        // The daemon went away or refused the name: start over later.
        release();
        setAnnounced(false);
        scheduleRetry();
    }
}

void DnsSdPublisher::replyCallback(DNSServiceRef, unsigned int, int errorCode, const char *, const char *,
                                   const char *, void *context)
{
    static_cast<DnsSdPublisher *>(context)->registrationReply(errorCode);
}

void DnsSdPublisher::registrationReply(int errorCode)
{
    if (errorCode == kDNSServiceErr_NoError) {
        m_reportedUnavailable = false;
        setAnnounced(true);
        return;
    }
    qCInfo(lcDnsSd) << "DNS-SD registration dropped, error" << errorCode;
    // The reference is released after DNSServiceProcessResult returns, never
    // from inside its own callback.
    m_failedInCallback = true;
}

void DnsSdPublisher::daemonVanished()
{
    if (!m_ref)
        return;
    // The registration went with the daemon, even if the library has not
    // noticed yet.
    qCInfo(lcDnsSd) << "DNS-SD daemon left the bus";
    release();
    setAnnounced(false);
    scheduleRetry();
}

void DnsSdPublisher::daemonAppeared()
{
    if (!m_service)
        return;
    qCInfo(lcDnsSd) << "DNS-SD daemon appeared on the bus, registering again";
    // A registration still held belongs to a daemon that is gone.
    if (m_ref) {
        release();
        setAnnounced(false);
    }
    registerService();
}

void DnsSdPublisher::scheduleRetry()
{
    if (!m_service || m_retryInterval.count() <= 0)
        return;
    const quint64 generation = m_generation;
    // If a retry captured generation 1 and withdraw() then makes it 2, the timer does nothing. The
    // m_ref check covers a daemon that reappeared and got a new registration before the timer
    // fired.
    m_clock.schedule(m_retryInterval, this, [this, generation] {
        if (generation == m_generation && !m_ref)
            registerService();
    });
}

void DnsSdPublisher::setAnnounced(bool announced)
{
    if (m_announced == announced)
        return;
    // Stored before notifying, so a listener that calls isAnnounced() sees the new value.
    m_announced = announced;
    announcedChanged(announced);
}

} // namespace brimtile
