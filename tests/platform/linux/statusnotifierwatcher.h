#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace brimtile::test {

// The panel's side of the tray protocol: items register here. By default a
// panel (a host) is registered, every item is taken and the panel reads each
// item it is told of (its properties), as real panels do; a test can start
// it without a panel, add one later, have it refuse or drop items, or have a
// panel that says it is there and reads nothing (a watcher whose panel never
// started).
class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    struct Item {
        QString service;
        QString path;
    };

    QStringList registeredItems() const
    {
        QStringList names;
        for (const Item &item : items)
            names.append(item.service + item.path);
        return names;
    }
    bool isHostRegistered() const { return hostRegistered; }
    int protocolVersion() const { return 0; }

    // A panel comes (or goes): the property says so, and the signal tells.
    // A panel that comes reads the items already there.
    void setHostRegistered(bool registered)
    {
        hostRegistered = registered;
        if (registered)
            Q_EMIT StatusNotifierHostRegistered();
        else
            Q_EMIT StatusNotifierHostUnregistered();
        if (registered) {
            for (const Item &item : items)
                readItem(item);
        }
    }

    // The watcher forgets an item and says so.
    void dropItem(size_t index)
    {
        const Item item = items.at(index);
        items.erase(items.begin() + qsizetype(index));
        Q_EMIT StatusNotifierItemUnregistered(item.service + item.path);
    }

    std::vector<Item> items;
    bool hostRegistered = true;
    // Answers registrations with an error instead; refused counts them.
    bool refuse = false;
    int refused = 0;
    // Leaves registrations unanswered (a watcher that hangs).
    bool silent = false;
    // The panel reads the items it is told of, so long after; reads counts
    // the answers.
    bool panelReads = true;
    std::chrono::milliseconds readDelay{0};
    int reads = 0;

    // Puts the watcher's object on bus; with takeName, also its well-known
    // name, as a panel's watcher that is up. False when bus refused either.
    bool exportOn(QDBusConnection &bus, bool takeName = true)
    {
        m_bus = bus;
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                      | QDBusConnection::ExportAllProperties)
            && (!takeName || bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    }

public Q_SLOTS:
    // Items name either their bus name (their object is then at the usual
    // path) or their object path on the connection that calls.
    void RegisterStatusNotifierItem(const QString &serviceOrPath)
    {
        if (silent) {
            setDelayedReply(true);
            return;
        }
        if (refuse) {
            ++refused;
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no items taken here"));
            return;
        }
        Item item;
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            item.service = message().service();
            item.path = serviceOrPath;
        } else {
            item.service = serviceOrPath;
            item.path = QStringLiteral("/StatusNotifierItem");
        }
        items.push_back(item);
        Q_EMIT StatusNotifierItemRegistered(item.service + item.path);
        readItem(item);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    // What a panel does when told of an item: reads its properties, without
    // waiting for them.
    void readItem(const Item &item)
    {
        if (!m_bus || !hostRegistered || !panelReads)
            return;
        if (readDelay.count() > 0) {
            QTimer::singleShot(readDelay, this, [this, item] { readItemNow(item); });
            return;
        }
        readItemNow(item);
    }

    void readItemNow(const Item &item)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(item.service, item.path,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call << QStringLiteral("org.kde.StatusNotifierItem");
        m_bus->callWithCallback(call, this, SLOT(itemRead(QDBusMessage)));
    }

    std::optional<QDBusConnection> m_bus;

private Q_SLOTS:
    void itemRead(const QDBusMessage &) { ++reads; }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

} // namespace brimtile::test
