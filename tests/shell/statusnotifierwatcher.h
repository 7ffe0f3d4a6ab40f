#pragma once

#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace brimtile::test {

// The panel's side of the tray protocol: items register here. By default a
// panel (a host) is registered and every item is taken; a test can start it
// without a panel, add one later, or have it refuse items.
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
    void setHostRegistered(bool registered)
    {
        hostRegistered = registered;
        if (registered)
            Q_EMIT StatusNotifierHostRegistered();
        else
            Q_EMIT StatusNotifierHostUnregistered();
    }

    std::vector<Item> items;
    bool hostRegistered = true;
    // Answers registrations with an error instead; refused counts them.
    bool refuse = false;
    int refused = 0;
    // Leaves registrations unanswered (a watcher that hangs).
    bool silent = false;

    // Puts the watcher's object on bus; with takeName, also its well-known
    // name, as a panel's watcher that is up. False when bus refused either.
    bool exportOn(QDBusConnection &bus, bool takeName = true)
    {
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
    }
    void RegisterStatusNotifierHost(const QString &) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

} // namespace brimtile::test
