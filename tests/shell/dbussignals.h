#pragma once

#include <QDBusMessage>
#include <QList>
#include <QObject>

namespace brimtile::test {

// Records the D-Bus signals a panel hears, whole: connect a signal of the
// bus to seen(QDBusMessage).
class DBusSignals : public QObject {
    Q_OBJECT
public:
    QList<QDBusMessage> messages;

public Q_SLOTS:
    void seen(const QDBusMessage &message) { messages.append(message); }
};

} // namespace brimtile::test
