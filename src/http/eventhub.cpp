/*
 * Keeps a table of open event streams in the order they were opened and writes server-sent event
 * frames to them. Pinging and stats sampling begin when a stream is added and end when
 * removeStream takes out the last one. Sending can close a connection and so change the table in
 * the middle of a loop, which is why the sending loops walk copies.
 */
#include "http/eventhub.h"

#include <algorithm>

#include <QLoggingCategory>

#include "base/clock.h"
#include "http/httpconnection.h"

Q_LOGGING_CATEGORY(lcEvents, "marlo.brimtile.events")

namespace brimtile {

const QByteArray EventHub::keepAliveFrame = QByteArrayLiteral(": ping\n\n");

EventHub::EventHub(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

EventHub::~EventHub() = default;

QByteArray EventHub::frame(const QString &event, const Json &payload)
{
    QByteArray data;
    try {
        data = encodeJsonBytes(payload);
    } catch (...) {
        data.clear();
    }
    // A raw line break would end the data line early and split the frame, so such a payload is
    // replaced like one that failed to encode.
    if (data.isEmpty() || data.contains('\n') || data.contains('\r')) {
        qCWarning(lcEvents) << "event payload could not be encoded:" << event;
        data = QByteArrayLiteral("{}");
    }
    return "event: " + event.toUtf8() + "\ndata: " + data + "\n\n";
}

int EventHub::streamCount(const QString &deviceID) const
{
    return static_cast<int>(
        std::count_if(m_streams.begin(), m_streams.end(), [&](const Stream &s) { return s.deviceID == deviceID; }));
}

bool EventHub::hasRoomFor(const QString &deviceID) const
{
    // A device at its own bound swaps a stream instead of adding one. With the default limits and
    // 192 streams open, a device holding 4 gets in and a device holding 3 does not.
    return streamCount() < m_limits.maxStreams || streamCount(deviceID) >= m_limits.maxStreamsPerDevice;
}

void EventHub::addStream(HTTPConnection *connection, const QString &deviceID)
{
    if (!connection || connection->isFinished())
        return;
    const quint64 id = connection->id();
    if (std::any_of(m_streams.begin(), m_streams.end(), [id](const Stream &s) { return s.id == id; }))
        return;
    // The bound is at least 1: with 0 the loop would go on after the device's last stream and
    // erase an entry that does not exist. It loops because setLimits may have lowered the bound
    // below what the device already holds.
    while (streamCount(deviceID) >= std::max(m_limits.maxStreamsPerDevice, 1)) {
        const auto oldest = std::find_if(m_streams.begin(), m_streams.end(),
                                         [&](const Stream &s) { return s.deviceID == deviceID; });
        // The pointer is copied and the entry erased before the close, so the removeStream that
        // follows finds nothing and does not stop pinging or sampling during the swap.
        const QPointer<HTTPConnection> gone = oldest->connection;
        m_streams.erase(oldest);
        qCDebug(lcEvents) << "device" << deviceID << "opened one stream too many; closing its oldest";
        if (gone)
            gone->close();
    }
    // Checked only after the device has given up its oldest stream, in agreement with hasRoomFor.
    if (streamCount() >= m_limits.maxStreams) {
        qCInfo(lcEvents) << "every event stream slot is taken; closing the new stream of" << deviceID;
        connection->close();
        return;
    }
    // Entered before the first send: a send that fails closes the connection, and its removal must
    // find the entry.
    m_streams.push_back({id, deviceID, QPointer<HTTPConnection>(connection)});
    if (m_stats.latest) {
        if (const std::optional<Json> reading = m_stats.latest())
            connection->send(frame(QStringLiteral("stats"), *reading), false);
    }
    startPinger();
    // Called for each added stream, not just the first, so start has to do nothing while sampling
    // already runs.
    if (m_stats.start)
        m_stats.start();
}

void EventHub::removeStream(HTTPConnection *connection)
{
    if (!connection)
        return;
    const quint64 id = connection->id();
    const auto it = std::find_if(m_streams.begin(), m_streams.end(), [id](const Stream &s) { return s.id == id; });
    // Connections that never became streams end here, so their closing cannot stop the pinger or
    // the sampler.
    if (it == m_streams.end())
        return;
    m_streams.erase(it);
    if (m_streams.empty()) {
        m_pinging = false;
        // Makes the ping that is already scheduled stale, even if a new stream starts another
        // chain before it fires.
        ++m_pingGeneration;
        if (m_stats.stop)
            m_stats.stop();
    }
}

void EventHub::broadcast(const QString &event, const Json &payload)
{
    if (m_streams.empty())
        return;
    const QByteArray bytes = frame(event, payload);
    // A failed write closes its connection, which removes it from the table
    // while this loop runs: walk a copy.
    const std::vector<Stream> streams = m_streams;
    for (const Stream &stream : streams) {
        // The pointer is null once the connection object has been destroyed, which an earlier send
        // in this loop may have led to.
        if (stream.connection)
            stream.connection->send(bytes, false);
    }
}

void EventHub::sendToDevice(const QString &deviceID, const QByteArray &bytes, bool closing)
{
    const std::vector<Stream> streams = m_streams;
    for (const Stream &stream : streams) {
        if (stream.deviceID != deviceID || !stream.connection)
            continue;
        // Empty bytes mean close without a frame, and the closing flag then has no effect.
        if (bytes.isEmpty())
            stream.connection->close();
        else
            stream.connection->send(bytes, closing);
    }
}

void EventHub::revoke(const QString &deviceID)
{
    // The closing flag makes each connection refuse later frames and close once this one is
    // written.
    sendToDevice(deviceID, frame(QStringLiteral("revoked"), Json::object()), true);
}

void EventHub::closeStreams(const QString &deviceID)
{
    sendToDevice(deviceID, QByteArray(), true);
}

void EventHub::sendStats(const Json &reading)
{
    broadcast(QStringLiteral("stats"), reading);
    // Runs even when no stream is open, since broadcast returns quietly on an empty table.
    if (m_onReading)
        m_onReading();
}

void EventHub::sendFeed(const Json &feedInfo)
{
    broadcast(QStringLiteral("feed"), feedInfo);
}

void EventHub::sendWidgets()
{
    broadcast(QStringLiteral("widgets"), Json::object());
}

void EventHub::sendActions(qint64 revision)
{
    Json payload = Json::object();
    payload["revision"] = revision;
    broadcast(QStringLiteral("actions"), payload);
}

void EventHub::sendState(const QString &actionID, bool active)
{
    Json payload = Json::object();
    payload["id"] = actionID.toStdString();
    payload["active"] = active;
    broadcast(QStringLiteral("state"), payload);
}

void EventHub::startPinger()
{
    if (m_pinging)
        return;
    m_pinging = true;
    // The new generation is the only one whose pings count from here on.
    schedulePing(++m_pingGeneration);
}

void EventHub::schedulePing(quint64 generation)
{
    m_clock.schedule(keepAliveInterval, this, [this, generation] {
        if (!m_pinging || generation != m_pingGeneration)
            return;
        const std::vector<Stream> streams = m_streams;
        for (const Stream &stream : streams) {
            if (stream.connection && !stream.connection->isFinished())
                stream.connection->send(keepAliveFrame, false);
        }
        // Checked again because the sends above may have closed the last stream; the next ping is
        // scheduled only while this chain is still the current one.
        if (m_pinging && generation == m_pingGeneration)
            schedulePing(generation);
    });
}

} // namespace brimtile
