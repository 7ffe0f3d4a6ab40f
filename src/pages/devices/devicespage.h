#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include "copyfeedback.h"
#include "pairing/pairing.h"
#include "http/server.h"

namespace brimtile {

class Server;
class Pairing;
class ComputerIdentity;
class Clipboard;
class Clock;
class Launcher;

// The pairing requests that wait for the user, in arrival order.
class PendingRequestsModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the devices page")
    Q_DISABLE_COPY_MOVE(PendingRequestsModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        RequestIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        OriginRole, // requestOrigin() of the peer's address, maybe empty
    };

    explicit PendingRequestsModel(Pairing &pairing, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_requests.size()); }

    Q_INVOKABLE void approve(const QString &requestId);
    Q_INVOKABLE void deny(const QString &requestId);

Q_SIGNALS:
    void countChanged();

private:
    void reload();

    Pairing &m_pairing;
    QList<Pairing::Request> m_requests;
};

// The paired devices, the most recently used first (equal times keep the
// pairing order), each with its picture and when it was last used.
class PairedDevicesModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the devices page")
    Q_DISABLE_COPY_MOVE(PairedDevicesModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        DeviceIdRole = Qt::UserRole + 1,
        NameRole,
        IconNameRole, // an icon of the icon catalogue
        UsedRole,     // "Usado há 5 minutos"
    };

    // language: the app's language, for the relative times.
    PairedDevicesModel(Pairing &pairing, Clock &clock, QString language, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_devices.size()); }

    // The devices in the order shown.
    const QList<PairedDevice> &devices() const { return m_devices; }

    // Removes the device at once (its event streams are revoked).
    Q_INVOKABLE void remove(const QString &deviceId);
    // Formats the "Usado" times again (they follow no timer of their own).
    Q_INVOKABLE void refreshTimes();

    // The picture of a device: "public" for the web, "smartphone" for
    // Android, "mobile" for a device whose name holds "iphone" in any case,
    // else "tablet_mac".
    static QString iconName(const PairedDevice &device);

Q_SIGNALS:
    void countChanged();

private:
    void reload();

    Pairing &m_pairing;
    Clock &m_clock;
    QString m_language;
    QList<PairedDevice> m_devices;
};

// The devices page: the deck address, the pair link with a one-time code
// shown as a QR image, the requests to decide and the paired devices.
//
// While the page is shown (setShown(true)) it keeps the code fresh: a new
// 32-byte code valid 600 s is made when the page is shown, whenever the
// server's status or the number of paired devices changes, when the code on
// screen stopped being the one in force (a device used it), and every 540 s
// or sooner when less than 60 s of its validity remain (the wall clock moved
// on while the machine slept). While the server does not run no code is made
// and the earlier one stays valid until its expiry.
class DevicesPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page models")
    Q_DISABLE_COPY_MOVE(DevicesPage)
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged FINAL)
    Q_PROPERTY(bool running READ isRunning NOTIFY addressChanged FINAL)
    Q_PROPERTY(QString deckAddress READ deckAddress NOTIFY addressChanged FINAL)
    Q_PROPERTY(QString pairLink READ pairLink NOTIFY codeChanged FINAL)
    Q_PROPERTY(QUrl qrSource READ qrSource NOTIFY codeChanged FINAL)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged FINAL)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY copiedChanged FINAL)
    Q_PROPERTY(brimtile::PendingRequestsModel *requests READ requests CONSTANT FINAL)
    Q_PROPERTY(brimtile::PairedDevicesModel *devices READ devices CONSTANT FINAL)
public:
    static constexpr qint64 kRenewMs = 540'000;
    static constexpr qint64 kMinimumLeftMs = 60'000;
    // How often a shown page looks at the time left.
    static constexpr qint64 kCheckMs = 10'000;

    // What the page reads and drives of the deck. None of it is owned.
    struct Deck {
        Server &server;
        Pairing &pairing;
        const ComputerIdentity &identity;
    };

    // None of the arguments is owned; all must outlive the page. language:
    // the app's language, for the relative times.
    DevicesPage(Deck deck, Clock &clock, Clipboard &clipboard, Launcher &launcher, QString language,
                QObject *parent = nullptr);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    bool isRunning() const { return !m_address.isEmpty(); }
    // "http://<host>.local:<port>/" while the server runs, else empty.
    QString deckAddress() const { return m_address; }
    // The address + "#pair=" + the code on screen, or empty.
    QString pairLink() const { return m_pairLink; }
    // "image://qr/…" for the pair link, or empty while there is none.
    QUrl qrSource() const;
    bool copied() const { return m_copy.copied(); }
    // "Copiar", or "Copiado" for 2 s after a copy.
    QString copyTitle() const;

    PendingRequestsModel *requests() { return &m_requests; }
    PairedDevicesModel *devices() { return &m_devices; }

    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void openAddress();

Q_SIGNALS:
    void shownChanged();
    void addressChanged();
    void codeChanged();
    void copiedChanged();

private:
    // The server status and the number of paired devices.
    struct Key {
        ServerStatus status;
        qsizetype devices = 0;
        bool operator==(const Key &) const = default;
    };

    Key currentKey() const;
    void keyMayHaveChanged();
    void secretChanged();
    void updateAddress();
    void renew();
    void scheduleCheck();
    void check(quint64 generation);
    void setPairLink(const QString &link);

    Deck m_deck;
    Clock &m_clock;
    Launcher &m_launcher;
    CopyFeedback m_copy;
    PendingRequestsModel m_requests;
    PairedDevicesModel m_devices;
    bool m_shown = false;
    bool m_renewing = false;
    bool m_secretCheckPending = false;
    Key m_key;
    QString m_address;
    QString m_code;
    QString m_pairLink;
    QDateTime m_expires;
    qint64 m_renewedAtMs = 0;
    quint64 m_generation = 0;
};

} // namespace brimtile
