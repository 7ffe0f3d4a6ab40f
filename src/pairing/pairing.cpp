/*
 * Decides which devices get a token and recognises them by it later. request() pairs at once when
 * a valid one-time code comes with it; otherwise it queues a pending request, which approve() or
 * deny() settles and status() reports to the polling device. Both ways to a token go through
 * addDevice(), which stores its hash and saves the device list through StoredFile. Changes after
 * loading are made on a copy of a list and put back through setDevices() or setRequests(), which
 * signal when something differs. Requests, the code and the attempts are in memory only, so a
 * restart drops them.
 */
#include "pairing/pairing.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QHostAddress>

#include "base/logging.h"
#include "base/storedfile.h"
#include "base/tokens.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcPairing, "marlo.brimtile.pairing")

// ---- PairedDevice ----

Json PairedDevice::toJson() const
{
    Json object = Json::object();
    object["id"] = id.toStdString();
    object["name"] = name.toStdString();
    object["platform"] = platform.toStdString();
    object["tokenHash"] = tokenHash.toStdString();
    object["pairedAt"] = toReferenceSeconds(pairedAt);
    object["lastSeen"] = toReferenceSeconds(lastSeen);
    return object;
}

Result<PairedDevice> PairedDevice::fromJson(const Json &value)
{
    JsonReader reader(value, "device");
    PairedDevice device;
    device.id = reader.required<QString>("id");
    device.name = reader.required<QString>("name");
    device.platform = reader.required<QString>("platform");
    device.tokenHash = reader.required<QString>("tokenHash");
    device.pairedAt = reader.required<QDateTime>("pairedAt");
    device.lastSeen = reader.required<QDateTime>("lastSeen");
    // One check after all the reads decides, so a partly filled device is not handed out.
    if (!reader.ok())
        return invalidJson(reader.error());
    return device;
}

// ---- Pairing ----

Pairing::Pairing(std::optional<QString> storeURL, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_storeURL(std::move(storeURL))
    , m_file(new StoredFile(m_storeURL, clock, this))
{
    load();
}

Pairing::~Pairing() = default;

void Pairing::load()
{
    const StoredFile::Contents contents = m_file->read();
    // In any other state the app starts with no paired devices.
    if (contents.state != StoredFile::State::Loaded)
        return;
    const auto json = parseJson(contents.bytes);
    QList<PairedDevice> devices;
    std::string error = "not a JSON array";
    bool ok = json && json->is_array();
    if (ok) {
        // One unreadable entry rejects the whole file: with two good devices and a broken third,
        // none of them is taken over.
        for (const Json &item : *json) {
            auto device = PairedDevice::fromJson(item);
            if (!device) {
                error = device.error().message.toStdString();
                ok = false;
                break;
            }
            devices.append(std::move(device).value());
        }
    }
    if (!ok) {
        qCWarning(lcPairing) << "devices file cannot be decoded:" << QString::fromStdString(error);
        m_file->markDamaged();
        return;
    }
    // Assigned without setDevices(): this runs inside the constructor, when nothing can be
    // connected to devicesChanged() yet.
    m_devices = std::move(devices);
}

qint64 Pairing::ageMs(const QDateTime &date) const
{
    // Negative when date lies ahead of the wall clock; the limits compared with it then count as
    // not reached.
    return date.msecsTo(m_clock.now());
}

QList<Pairing::Request> Pairing::pendingRequests() const
{
    QList<Request> pending;
    for (const Request &r : m_requests) {
        if (r.status == Request::Status::Pending)
            pending.append(r);
    }
    return pending;
}

void Pairing::setDevices(QList<PairedDevice> devices)
{
    if (devices == m_devices)
        return;
    m_devices = std::move(devices);
    Q_EMIT devicesChanged();
}

void Pairing::setRequests(QList<Request> requests)
{
    // Lets callers hand over an unchanged list freely: expireRequests() does so on each status
    // poll, and views are not refreshed for it.
    if (requests == m_requests)
        return;
    m_requests = std::move(requests);
    Q_EMIT requestsChanged();
}

void Pairing::setSecret(std::optional<Secret> secret)
{
    m_secret = std::move(secret);
    Q_EMIT secretChanged();
}

// Overwrites the held code, so one given out earlier stops working at once, even within its 600 s.
Pairing::Secret Pairing::renewSecret()
{
    Secret secret{randomToken(32), m_clock.now().addMSecs(kSecretValidMs)};
    setSecret(secret);
    return secret;
}

QString Pairing::normalizedAddress(const QString &address)
{
    if (!address.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive))
        return address;
    const QString tail = address.mid(7);
    QHostAddress v4;
    // Only a full dotted IPv4 tail is converted; one written in hexadecimal groups has no dots and
    // leaves the address as it came.
    if (tail.count(QLatin1Char('.')) == 3 && v4.setAddress(tail) && v4.protocol() == QAbstractSocket::IPv4Protocol)
        return v4.toString();
    return address;
}

Pairing::Outcome Pairing::request(const QString &deviceID, const QString &name, const QString &platform,
                                  const std::optional<QString> &secret, const QString &rawAddress)
{
    // Runs first so that overdue requests already count as finished when room is needed below.
    expireRequests();
    const QString address = normalizedAddress(rawAddress);

    // Rate limit: drop every address's attempts that are 60 s old or more,
    // so the table holds only the last minute. Ages are taken on the
    // monotonic clock: a wall clock set back must not keep an address out.
    const qint64 nowMs = m_clock.monotonicMs();
    std::map<QString, QList<qint64>> attempts;
    for (const auto &[key, times] : m_attempts) {
        QList<qint64> recent;
        for (const qint64 at : times) {
            if (nowMs - at < kAttemptWindowMs)
                recent.append(at);
        }
        if (!recent.isEmpty())
            attempts.emplace(key, std::move(recent));
    }
    const auto found = attempts.find(address);
    const bool limited = found != attempts.end() && found->second.size() >= kAttemptsPerWindow;
    // A refused attempt is not recorded, so trying on does not prolong the limit. With attempts at
    // 0, 1, 2, 3 and 4 s, one at 30 s is refused; at 60 s the first has aged out, four remain and
    // the next goes through.
    if (!limited)
        attempts[address].append(nowMs);
    if (attempts != m_attempts) {
        m_attempts = std::move(attempts);
        Q_EMIT attemptsChanged();
    }
    if (limited)
        return {Outcome::Kind::RateLimited, {}};

    // An attempt with a code ends in this block: a wrong or expired code does not fall back to a
    // pending request. It has been counted above, so guesses fall under the rate limit too.
    if (secret) {
        if (!m_secret)
            return {Outcome::Kind::InvalidSecret, {}};
        if (m_secret->expires > m_clock.now() && constantTimeEquals(*secret, m_secret->value)) {
            // Cleared before the device is added, so that one code pairs one device.
            setSecret(std::nullopt);
            return {Outcome::Kind::Approved, addDevice(deviceID, name, platform)};
        }
        return {Outcome::Kind::InvalidSecret, {}};
    }

    QList<Request> requests = m_requests;
    // A device that asks again replaces its own pending request, whose id is then unknown to
    // status(). Its finished requests stay, so an answer not yet fetched is still there.
    requests.removeIf([&](const Request &r) { return r.deviceID == deviceID && r.status == Request::Status::Pending; });
    // Keep memory bounded: make room by forgetting the oldest finished
    // request; when every held request is still pending, refuse.
    if (requests.size() >= kMaxRequests) {
        // New requests go to the end, so the first finished one found is the oldest. A device
        // repeating its pending request does not get here: dropping the earlier one brings 64 down
        // to 63.
        const auto finished = std::find_if(requests.begin(), requests.end(),
                                           [](const Request &r) { return r.status != Request::Status::Pending; });
        if (finished == requests.end()) {
            qCWarning(lcPairing) << "too many pairing requests waiting; refusing one from" << address;
            setRequests(std::move(requests));
            return {Outcome::Kind::RateLimited, {}};
        }
        requests.erase(finished);
    }

    Request request;
    request.id = randomToken(16);
    request.deviceID = deviceID;
    request.deviceName = name;
    request.platform = platform;
    request.address = address;
    request.createdAt = m_clock.now();
    request.status = Request::Status::Pending;
    requests.append(request);
    setRequests(std::move(requests));

    // 121 s is just past the 120 s limit, which is tested with >, so this check finds the request
    // overdue and signals the change even if the deck has stopped polling.
    m_clock.schedule(std::chrono::milliseconds(kExpiryCheckMs), this, [this] { expireRequests(); });
    return {Outcome::Kind::Pending, request.id};
}

void Pairing::expireRequests()
{
    QList<Request> requests;
    requests.reserve(m_requests.size());
    for (Request r : m_requests) {
        const qint64 age = ageMs(r.createdAt);
        if (r.status == Request::Status::Pending) {
            // Both ages count from createdAt, not from the decision. Expiring and forgetting are
            // separate branches: a request still pending after 700 s turns Expired in this call
            // and is dropped by the next one.
            if (age > kPendingMs)
                r.status = Request::Status::Expired;
        } else if (age > kForgetMs) {
            continue;
        }
        requests.append(std::move(r));
    }
    setRequests(std::move(requests));
}

std::optional<Pairing::RequestState> Pairing::status(const QString &requestID)
{
    expireRequests();
    const auto it = std::find_if(m_requests.cbegin(), m_requests.cend(),
                                 [&](const Request &r) { return r.id == requestID; });
    if (it == m_requests.cend())
        return std::nullopt;
    // Copied out first, because setRequests() below replaces the list that the iterator points
    // into.
    RequestState state{it->status, it->token};
    // A final answer is given once: the token leaves with it, and a second poll with the same id
    // gets nothing.
    if (it->status != Request::Status::Pending) {
        QList<Request> requests = m_requests;
        requests.removeAt(it - m_requests.cbegin());
        setRequests(std::move(requests));
    }
    return state;
}

void Pairing::approve(const QString &requestID)
{
    // Only a pending request matches, so approving twice, or after a denial or expiry, makes no
    // second token.
    const auto it = std::find_if(m_requests.cbegin(), m_requests.cend(), [&](const Request &r) {
        return r.id == requestID && r.status == Request::Status::Pending;
    });
    if (it == m_requests.cend())
        return;
    const qsizetype index = it - m_requests.cbegin();
    const Request request = *it;
    // The device is paired from here on; the token waits in the request until status() hands it
    // over.
    const QString token = addDevice(request.deviceID, request.deviceName, request.platform);
    // addDevice does not touch the requests, so the index still holds.
    QList<Request> requests = m_requests;
    requests[index].token = token;
    requests[index].status = Request::Status::Approved;
    setRequests(std::move(requests));
}

void Pairing::deny(const QString &requestID)
{
    QList<Request> requests = m_requests;
    // An unknown or already finished id changes nothing, and setRequests() then stays silent.
    for (Request &r : requests) {
        if (r.id == requestID && r.status == Request::Status::Pending) {
            r.status = Request::Status::Denied;
            break;
        }
    }
    setRequests(std::move(requests));
}

QString Pairing::addDevice(const QString &id, const QString &name, const QString &platform)
{
    // The plain token leaves through the return value while the list gets its hash. A lost token
    // therefore cannot be looked up again; the device has to pair anew.
    const QString token = randomToken(32);
    const QDateTime now = m_clock.now();
    QList<PairedDevice> devices = m_devices;
    const bool replaced = devices.removeIf([&](const PairedDevice &d) { return d.id == id; }) > 0;
    devices.append(PairedDevice{id, name, platform, sha256Hex(token), now, now});
    setDevices(std::move(devices));
    save();
    // Comes after the new list is in place, so a slot that checks the old token no longer finds a
    // device.
    if (replaced)
        Q_EMIT deviceReplaced(id);
    return token;
}

std::optional<PairedDevice> Pairing::device(const QString &token)
{
    const QString hash = sha256Hex(token);
    const auto it = std::find_if(m_devices.cbegin(), m_devices.cend(),
                                 [&](const PairedDevice &d) { return constantTimeEquals(d.tokenHash, hash); });
    if (it == m_devices.cend())
        return std::nullopt;
    // An index, since setDevices() replaces the list and would leave the iterator dangling. The
    // position holds because only lastSeen changes.
    const qsizetype index = it - m_devices.cbegin();
    // Limits the writes: a device calling many times a minute causes about one save in that time,
    // and lastSeen may lag by up to 60 s.
    if (ageMs(it->lastSeen) > kLastSeenMs) {
        QList<PairedDevice> devices = m_devices;
        devices[index].lastSeen = m_clock.now();
        setDevices(std::move(devices));
        save();
    }
    return m_devices.at(index);
}

void Pairing::remove(const QString &deviceID)
{
    QList<PairedDevice> devices = m_devices;
    devices.removeIf([&](const PairedDevice &d) { return d.id == deviceID; });
    setDevices(std::move(devices));
    save();
    // The device is already out of the list here, so a slot that looks up its token gets nothing.
    Q_EMIT deviceRemoved(deviceID);
}

void Pairing::save()
{
    // With storage off the devices last for this run only.
    if (!m_storeURL)
        return;
    // The file is written whole each time, as an array in list order, which is the form load()
    // expects.
    Json array = Json::array();
    for (const PairedDevice &d : m_devices)
        array.push_back(d.toJson());
    if (!m_file->save(encodeJsonBytes(array)))
        qCWarning(lcPairing) << "paired devices not saved yet; trying again shortly";
}

bool Pairing::flush()
{
    return m_file->flush();
}

bool Pairing::hasUnsavedChanges() const
{
    return m_file->hasPendingSave();
}

QString Pairing::statusName(Request::Status status)
{
    switch (status) {
    case Request::Status::Pending:
        return QStringLiteral("pending");
    case Request::Status::Approved:
        return QStringLiteral("approved");
    case Request::Status::Denied:
        return QStringLiteral("denied");
    case Request::Status::Expired:
        return QStringLiteral("expired");
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a new status has no name here.
    return {};
}

} // namespace brimtile
