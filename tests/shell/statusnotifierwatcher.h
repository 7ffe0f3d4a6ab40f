#pragma once

#include <vector>

#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace brimtile::test {

// The panel's side of the tray protocol: items register here.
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
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    std::vector<Item> items;

public Q_SLOTS:
    // Items name either their bus name (their object is then at the usual
    // path) or their object path on the connection that calls.
    void RegisterStatusNotifierItem(const QString &serviceOrPath)
    {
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
};

} // namespace brimtile::test
