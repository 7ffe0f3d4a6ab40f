#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/mediaplayers.h"

namespace brimtile {

// MPRIS players on a D-Bus session bus: every name under
// "org.mpris.MediaPlayer2." is a player; the first whose PlaybackStatus is
// "Playing" gets the command, else the first in name order. All calls are
// asynchronous, each with a short time-out.
class MprisPlayers final : public QObject, public MediaPlayers {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MprisPlayers)
public:
    static constexpr int kCallTimeoutMs = 2000;

    explicit MprisPlayers(QDBusConnection bus, QObject *parent = nullptr);

    void send(Command command, Done done) override;

private:
    void choosePlayer(const QStringList &players, Command command, Done done);
    void call(const QString &player, Command command, Done done);

    QDBusConnection m_bus;
};

} // namespace brimtile
