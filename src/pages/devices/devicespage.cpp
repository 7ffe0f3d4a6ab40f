/*
 * Supplies the devices page with its two lists, its address and a pair link. Pairing holds the
 * real state: approve, deny and remove only call it, and the lists follow when its signals lead to
 * reload(). Showing the page, a new server status or device count, a replaced secret and a
 * periodic check all end in renew(), which sets the code and the link and plans the next check. A
 * generation number ties each planned check to the renewal it belongs to, so a leftover check ends
 * without effect.
 */
#include "devicespage.h"

#include <algorithm>
#include <chrono>

#include "approval.h"
#include "qrimage.h"
#include "textarguments.h"
#include "relativetime.h"
#include "base/clock.h"
#include "platform/launcher.h"
#include "http/server.h"
#include "pairing/computeridentity.h"
#include "pairing/pairing.h"

namespace brimtile {

// ---- PendingRequestsModel ----

PendingRequestsModel::PendingRequestsModel(Pairing &pairing, QObject *parent)
    : QAbstractListModel(parent)
    , m_pairing(pairing)
    , m_requests(pairing.pendingRequests())
{
    connect(&m_pairing, &Pairing::requestsChanged, this, &PendingRequestsModel::reload);
}

int PendingRequestsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant PendingRequestsModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index whose row lies outside the current list, which at() below must not be
    // given.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Pairing::Request &request = m_requests.at(index.row());
    switch (role) {
    case RequestIdRole: return request.id;
    case Qt::DisplayRole:
    case DeviceNameRole: return request.deviceName;
    case OriginRole: return requestOrigin(request.address);
    default: return {};
    }
}

QHash<int, QByteArray> PendingRequestsModel::roleNames() const
{
    // This replaces the default role names, so a QML delegate reaches the rows through these three
    // names only.
    return {{RequestIdRole, "requestId"}, {DeviceNameRole, "deviceName"}, {OriginRole, "origin"}};
}

void PendingRequestsModel::approve(const QString &requestId)
{
    m_pairing.approve(requestId);
}

void PendingRequestsModel::deny(const QString &requestId)
{
    m_pairing.deny(requestId);
}

void PendingRequestsModel::reload()
{
    QList<Pairing::Request> requests = m_pairing.pendingRequests();
    // An unchanged list stops here, because a model reset makes views rebuild their delegates.
    if (requests == m_requests)
        return;
    // count() reads the member list, so the old number must be taken before the move. The signal
    // waits until after endResetModel(), when listeners can already read the new rows.
    const int before = count();
    beginResetModel();
    m_requests = std::move(requests);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

// ---- PairedDevicesModel ----

PairedDevicesModel::PairedDevicesModel(Pairing &pairing, Clock &clock, QString language, QObject *parent)
    : QAbstractListModel(parent)
    , m_pairing(pairing)
    , m_clock(clock)
    , m_language(std::move(language))
{
    connect(&m_pairing, &Pairing::devicesChanged, this, &PairedDevicesModel::reload);
    // The first fill goes through reload() so that it is sorted like every later one.
    reload();
}

int PairedDevicesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PairedDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PairedDevice &device = m_devices.at(index.row());
    switch (role) {
    case DeviceIdRole: return device.id;
    case Qt::DisplayRole:
    case NameRole: return device.name;
    case IconNameRole: return iconName(device);
    case UsedRole:
        return withArguments(tr("Usado %@"), {relativeTime(device.lastSeen, m_clock.now(), m_language)});
    default: return {};
    }
}

QHash<int, QByteArray> PairedDevicesModel::roleNames() const
{
    return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}, {IconNameRole, "iconName"}, {UsedRole, "used"}};
}

void PairedDevicesModel::remove(const QString &deviceId)
{
    m_pairing.remove(deviceId);
}

void PairedDevicesModel::refreshTimes()
{
    // With no devices the last index would be row -1, hence the test. Naming UsedRole alone tells
    // views that the other roles are unchanged.
    if (!m_devices.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {UsedRole});
}

QString PairedDevicesModel::iconName(const PairedDevice &device)
{
    // The platform is tested before the name: an Android device called "my iPhone" gets
    // "smartphone", not "mobile".
    if (device.platform == QLatin1String("web"))
        return QStringLiteral("public");
    if (device.platform == QLatin1String("android"))
        return QStringLiteral("smartphone");
    if (device.name.contains(QLatin1String("iphone"), Qt::CaseInsensitive))
        return QStringLiteral("mobile");
    return QStringLiteral("tablet_mac");
}

void PairedDevicesModel::reload()
{
    QList<PairedDevice> devices = m_pairing.devices();
    // Latest first, ties in their incoming order: A at 10:00, B at 12:00 and C at 10:00 become B,
    // A, C.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const PairedDevice &a, const PairedDevice &b) { return a.lastSeen > b.lastSeen; });
    // The kept list is already sorted, so the new one can be compared only after its own sort.
    if (devices == m_devices)
        return;
    const int before = count();
    beginResetModel();
    m_devices = std::move(devices);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

// ---- DevicesPage ----

DevicesPage::DevicesPage(Deck deck, Clock &clock, Clipboard &clipboard, Launcher &launcher, QString language,
                         QObject *parent)
    : QObject(parent)
    , m_deck(deck)
    , m_clock(clock)
    , m_launcher(launcher)
    , m_copy(clipboard, clock)
    , m_requests(deck.pairing)
    , m_devices(deck.pairing, clock, std::move(language))
    , m_key(currentKey())
{
    // Only the address is set here; code and link stay empty until the page is first shown.
    updateAddress();
    connect(&m_copy, &CopyFeedback::copiedChanged, this, &DevicesPage::copiedChanged);
    connect(&m_deck.server, &Server::statusChanged, this, &DevicesPage::keyMayHaveChanged);
    connect(&m_deck.pairing, &Pairing::devicesChanged, this, &DevicesPage::keyMayHaveChanged);
    connect(&m_deck.pairing, &Pairing::secretChanged, this, &DevicesPage::secretChanged);
}

void DevicesPage::setShown(bool shown)
{
    // Setting the same value again must not reach renew(), which would replace the code on screen.
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Showing starts the chain of checks through renew(). Hiding raises the generation, so the
    // check still waiting finds another number and does nothing.
    if (m_shown) {
        renew();
    } else {
        // The last code stays valid until its expiry; nothing renews it.
        ++m_generation;
        m_copy.reset();
    }
    Q_EMIT shownChanged();
}

QUrl DevicesPage::qrSource() const
{
    if (m_pairLink.isEmpty())
        return {};
    // The whole link is encoded in the id, so a new code gives a new URL, and that is what makes
    // an image element load again.
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(QrImageProvider::kName), qrImageId(m_pairLink)));
}

QString DevicesPage::copyTitle() const
{
    return m_copy.copied() ? tr("Copiado") : tr("Copiar");
}

void DevicesPage::copyAddress()
{
    if (!m_address.isEmpty())
        m_copy.copy(m_address);
}

void DevicesPage::openAddress()
{
    if (!m_address.isEmpty())
        m_launcher.open(QUrl(m_address), [](Launcher::Outcome) {});
}

DevicesPage::Key DevicesPage::currentKey() const
{
    return {m_deck.server.status(), m_deck.pairing.devices().size()};
}

void DevicesPage::keyMayHaveChanged()
{
    // Done before the key is compared, so the address stays current even when the key is the same
    // or the page is hidden.
    updateAddress();
    const Key key = currentKey();
    if (key == m_key)
        return;
    // The key is stored while hidden too. That loses nothing, since showing the page renews in any
    // case.
    m_key = key;
    if (m_shown)
        renew();
}

void DevicesPage::secretChanged()
{
    // renew() sets m_renewing around its own renewSecret() call, so a signal sent from within it
    // is not taken for an outside change. m_secretCheckPending folds several signals into one
    // queued look.
    if (!m_shown || m_renewing || m_code.isEmpty() || m_secretCheckPending)
        return;
    // Looked at once the change is over: a device that paired with the code
    // also changes the device count, which renews by itself.
    m_secretCheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a later signal can queue another look. Everything is tested
            // again because the page may have been hidden or the code renewed since the call was
            // queued. With the page as context object, the call is dropped if the page is
            // destroyed before it runs.
            m_secretCheckPending = false;
            const auto &secret = m_deck.pairing.secret();
            if (m_shown && !m_code.isEmpty() && (!secret || secret->value != m_code))
                renew();
        },
        Qt::QueuedConnection);
}

void DevicesPage::updateAddress()
{
    // A running server without a deck URL also leaves this empty, and isRunning() then answers
    // false, since it tests the address and not the status.
    QString address;
    const ServerStatus status = m_deck.server.status();
    if (status.isRunning()) {
        if (const auto url = m_deck.identity.deckURL(status.port))
            address = url->toString();
    }
    if (address == m_address)
        return;
    m_address = address;
    Q_EMIT addressChanged();
}

void DevicesPage::renew()
{
    updateAddress();
    // Without an address, code and link are emptied together. The empty code also switches off
    // secretChanged() and the time-left test in check().
    if (m_address.isEmpty()) {
        m_code.clear();
        setPairLink({});
    } else {
        m_renewing = true;
        const Pairing::Secret secret = m_deck.pairing.renewSecret();
        m_renewing = false;
        m_code = secret.value;
        m_expires = secret.expires;
        setPairLink(m_address + QStringLiteral("#pair=") + m_code);
    }
    // Reached with or without an address, so the interval restarts and exactly one live check
    // follows in both cases.
    m_renewedAtMs = m_clock.monotonicMs();
    ++m_generation;
    scheduleCheck();
}

void DevicesPage::scheduleCheck()
{
    // Copied into the callback: a renewal or a hide before it fires raises m_generation, and
    // check() sees the difference.
    const quint64 generation = m_generation;
    m_clock.schedule(std::chrono::milliseconds(kCheckMs), this, [this, generation] { check(generation); });
}

void DevicesPage::check(quint64 generation)
{
    if (generation != m_generation || !m_shown)
        return;
    // Two clocks are needed. The monotonic one measures the age of the code: at 540 000 ms a 600 s
    // code has 60 s left. The wall clock catches a jump: if only 45 s remain before m_expires, 45
    // 000 < 60 000 renews even when the monotonic age is just 200 000 ms.
    const bool due = m_clock.monotonicMs() - m_renewedAtMs >= kRenewMs;
    const bool runningOut = !m_code.isEmpty() && m_clock.now().msecsTo(m_expires) < kMinimumLeftMs;
    // renew() plans the next check itself, so either branch leaves one waiting.
    if (due || runningOut)
        renew();
    else
        scheduleCheck();
}

void DevicesPage::setPairLink(const QString &link)
{
    if (link == m_pairLink)
        return;
    m_pairLink = link;
    Q_EMIT codeChanged();
}

} // namespace brimtile
