#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include "base/clock.h"
#include "base/jsoncoding.h"

namespace brimtile {

class StoredFile;

// A device allowed to use the deck API. Only the SHA-256 of its token is kept.
struct PairedDevice {
    QString id;
    QString name;
    QString platform;  // "ios", "android" or "web"
    QString tokenHash; // sha256Hex of the token
    QDateTime pairedAt;
    QDateTime lastSeen;

    Json toJson() const;
    // Strict: every member is required. Gives nothing and sets *error when
    // the value is not a whole device.
    static Result<PairedDevice> fromJson(const Json &value);

    bool operator==(const PairedDevice &) const = default;
};

// Which devices may use the deck API: pairing requests waiting for the user,
// one-time codes, the per-address rate limit and the paired devices kept in
// devices.json.
class Pairing final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Pairing)
    Q_PROPERTY(QList<PairedDevice> devices READ devices NOTIFY devicesChanged FINAL)
    Q_PROPERTY(QList<brimtile::Pairing::Request> requests READ requests NOTIFY requestsChanged FINAL)
    Q_PROPERTY(QList<brimtile::Pairing::Request> pendingRequests READ pendingRequests NOTIFY requestsChanged FINAL)
public:
    // A device asking to pair, in memory only.
    struct Request {
        enum class Status {
            Pending,
            Approved,
            Denied,
            Expired,
        };

        QString id; // 22 characters; the id the deck polls with
        QString deviceID;
        QString deviceName;
        QString platform;
        QString address; // the peer's host, or "local"
        QDateTime createdAt;
        Status status = Status::Pending;
        std::optional<QString> token; // set when approved, until handed over

        bool operator==(const Request &) const = default;
    };

    // The current one-time pairing code.
    struct Secret {
        QString value;
        QDateTime expires;
        bool operator==(const Secret &) const = default;
    };

    // The result of a pairing attempt.
    struct Outcome {
        enum class Kind {
            Approved,      // value: the device token
            Pending,       // value: the request id
            InvalidSecret,
            RateLimited,
        };
        Kind kind = Kind::InvalidSecret;
        QString value;
        bool operator==(const Outcome &) const = default;
    };

    // What a status poll hands over.
    struct RequestState {
        Request::Status status = Request::Status::Pending;
        std::optional<QString> token;
        bool operator==(const RequestState &) const = default;
    };

    static constexpr int kAttemptsPerWindow = 5;
    static constexpr qint64 kAttemptWindowMs = 60'000;
    static constexpr qint64 kPendingMs = 120'000;
    static constexpr qint64 kExpiryCheckMs = 121'000;
    static constexpr qint64 kForgetMs = 600'000;
    static constexpr qint64 kLastSeenMs = 60'000;
    static constexpr qint64 kSecretValidMs = 600'000;
    // At most this many requests are held at once; see request().
    static constexpr int kMaxRequests = 64;

    // storeURL: where devices.json lives, or nothing while storage is off.
    // The devices are read from it at once.
    Pairing(std::optional<QString> storeURL, Clock &clock, QObject *parent = nullptr);
    ~Pairing() override;

    const QList<PairedDevice> &devices() const { return m_devices; }
    const QList<Request> &requests() const { return m_requests; }
    QList<Request> pendingRequests() const;
    const std::optional<Secret> &secret() const { return m_secret; }
    // Recent pairing attempts per address, as times on the monotonic clock
    // (Clock::monotonicMs()), so that setting the wall clock back or forth
    // neither prolongs nor lifts the limit.
    const std::map<QString, QList<qint64>> &attempts() const { return m_attempts; }
    const std::optional<QString> &storeURL() const { return m_storeURL; }

    // Replaces the one-time code (notifies on every assignment).
    void setSecret(std::optional<Secret> secret);
    // A new one-time code valid for 600 s from now; returns it.
    Secret renewSecret();

    // A pairing attempt from address with the validated id, the cleaned name
    // and the platform; secret is the one-time code when the deck has one.
    Outcome request(const QString &deviceID, const QString &name, const QString &platform,
                    const std::optional<QString> &secret, const QString &address);

    // The status of a request (and its token once); a request that is no
    // longer pending is forgotten by this call. Nothing for an unknown id.
    std::optional<RequestState> status(const QString &requestID);

    void approve(const QString &requestID);
    void deny(const QString &requestID);

    // Pairs a device at once, replacing an earlier pairing of the same id;
    // returns its new 43-character token.
    QString addDevice(const QString &id, const QString &name, const QString &platform);

    // The paired device whose token this is, or nothing. Refreshes lastSeen
    // (and saves) when it is more than 60 s old.
    std::optional<PairedDevice> device(const QString &token);

    // Removes the device, saves, then calls onRemove with the id (also when
    // no device had it).
    void remove(const QString &deviceID);

    // Writes devices.json. A failed write keeps the list in memory and is
    // retried shortly, by flush() and when the application quits.
    void save();
    // Tries a failed save again now; false while it still fails.
    bool flush();
    bool hasUnsavedChanges() const;

    // Marks old pending requests expired and forgets old finished ones.
    void expireRequests();

    // "pending", "approved", "denied", "expired".
    static QString statusName(Request::Status status);

    // An IPv4-mapped IPv6 address ("::ffff:192.168.1.20") as plain IPv4;
    // any other text as it is.
    static QString normalizedAddress(const QString &address);

Q_SIGNALS:
    void devicesChanged();
    void requestsChanged();
    void secretChanged();
    void attemptsChanged();
    // After every remove().
    void deviceRemoved(const QString &deviceID);
    // After addDevice() replaced an earlier pairing of that id (whose token
    // no longer authenticates).
    void deviceReplaced(const QString &deviceID);

private:
    void load();
    void setDevices(QList<PairedDevice> devices);
    void setRequests(QList<Request> requests);
    qint64 ageMs(const QDateTime &date) const;

    Clock &m_clock;
    std::optional<QString> m_storeURL;
    StoredFile *m_file;
    QList<PairedDevice> m_devices;
    QList<Request> m_requests;
    std::optional<Secret> m_secret;
    std::map<QString, QList<qint64>> m_attempts;
};

} // namespace brimtile
