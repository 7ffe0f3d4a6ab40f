#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "base/jsoncoding.h"

namespace brimtile {

class Clock;
class HTTPConnection;

// The open event streams of paired decks. Every event goes to every stream
// as a server-sent event frame; a keep-alive comment goes out every 25 s
// while a stream is open; the stats sampler runs only while a stream is open.
class EventHub final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EventHub)

public:
    // What the hub needs of the stats sampler: started with the first stream,
    // stopped (forgetting its latest reading) with the last one; its latest
    // reading goes at once to a stream that joins a live hub.
    struct StatsControl {
        std::function<void()> start;
        std::function<void()> stop;
        std::function<std::optional<Json>()> latest;
    };

    // Streams stay open for as long as their decks listen, so they get a
    // bound of their own, well below the server's connection cap: requests
    // (the deck's info, pairing, action runs) always find a free slot.
    struct Limits {
        int maxStreams = 192;
        // One stream more than this closes that device's oldest (a deck that
        // reloads, a browser with a few tabs).
        int maxStreamsPerDevice = 4;
    };

    static constexpr std::chrono::milliseconds keepAliveInterval = std::chrono::seconds(25);
    // ": ping" and two line feeds.
    static const QByteArray keepAliveFrame;

    explicit EventHub(Clock &clock, QObject *parent = nullptr);
    ~EventHub() override;

    void setStatsControl(StatsControl control) { m_stats = std::move(control); }
    void setLimits(Limits limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }
    // Called after each stats reading has been broadcast.
    void setOnReading(std::function<void()> onReading) { m_onReading = std::move(onReading); }

    // Whether a new stream of this device would be kept: the table has room,
    // or the device is at its own bound and gives up its oldest stream.
    bool hasRoomFor(const QString &deviceID) const;
    // A connection whose event-stream answer has been written. The device's
    // oldest stream closes when it is at its bound; a stream beyond the total
    // bound is closed at once.
    void addStream(HTTPConnection *connection, const QString &deviceID);
    // Called for every closed connection, stream or not.
    void removeStream(HTTPConnection *connection);

    // Sends "revoked" to the device's streams and closes them after it.
    void revoke(const QString &deviceID);
    // Closes the device's streams without a word (its token was replaced).
    void closeStreams(const QString &deviceID);

    // One frame to every stream, in the order they were opened.
    void broadcast(const QString &event, const Json &payload);

    // The six events.
    void sendStats(const Json &reading); // then onReading
    void sendFeed(const Json &feedInfo);
    void sendWidgets();
    void sendActions(qint64 revision);
    void sendState(const QString &actionID, bool active);

    // "event: <name>\ndata: <JSON on one line>\n\n"; "{}" when the payload
    // cannot be encoded.
    static QByteArray frame(const QString &event, const Json &payload);

    int streamCount() const { return static_cast<int>(m_streams.size()); }
    int streamCount(const QString &deviceID) const;
    bool hasStreams() const { return !m_streams.empty(); }
    bool isPinging() const { return m_pinging; }

private:
    struct Stream {
        quint64 id;
        QString deviceID;
        QPointer<HTTPConnection> connection;
    };

    void startPinger();
    void schedulePing(quint64 generation);
    void sendToDevice(const QString &deviceID, const QByteArray &bytes, bool closing);

    Clock &m_clock;
    std::vector<Stream> m_streams;
    StatsControl m_stats;
    Limits m_limits;
    std::function<void()> m_onReading;
    bool m_pinging = false;
    quint64 m_pingGeneration = 0;
};

} // namespace brimtile
