/*
 * Delivers a media command in three asynchronous steps: list the names on the bus, ask each player
 * for its status, then call the method on the chosen one. The done callback travels along and is
 * called once, by the step that ends the chain. Each watcher is a child of this object, so
 * destroying the object midway ends the chain without calling done.
 */
#include "platform/linux/mprisplayers.h"

#include <algorithm>
#include <memory>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>

namespace brimtile {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString methodName(MediaPlayers::Command command)
{
    switch (command) {
    case MediaPlayers::Command::PlayPause:
        return QStringLiteral("PlayPause");
    case MediaPlayers::Command::Next:
        return QStringLiteral("Next");
    case MediaPlayers::Command::Previous:
        return QStringLiteral("Previous");
    }
    return {};
}

} // namespace

MprisPlayers::MprisPlayers(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void MprisPlayers::send(Command command, Done done)
{
    // Here done runs before send() returns; on the other paths it runs later, from the event loop.
    if (!m_bus.isConnected()) {
        done(Outcome::NoPlayer);
        return;
    }
    const QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("ListNames"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(list, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, command, done = std::move(done)](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                QDBusPendingReply<QStringList> reply = *w;
                // A failed listing is reported as no player, since none was found to send to.
                if (reply.isError()) {
                    done(Outcome::NoPlayer);
                    return;
                }
                QStringList players;
                for (const QString &name : reply.value()) {
                    if (name.startsWith(kPrefix))
                        players << name;
                }
                // The order of ListNames carries no meaning. Sorting makes index 0 the first
                // player by name, which choosePlayer() falls back to.
                std::sort(players.begin(), players.end());
                if (players.isEmpty()) {
                    done(Outcome::NoPlayer);
                    return;
                }
                choosePlayer(players, command, done);
            });
}

void MprisPlayers::choosePlayer(const QStringList &players, Command command, Done done)
{
    // Ask every player for its status at once; the answers decide.
    struct Poll {
        QStringList players;
        QList<bool> playing;
        int pending = 0;
        Command command;
        Done done;
    };
    // The list must not be empty: with nothing to poll, no reply would arrive and done would never
    // be called. playing runs parallel to players and starts as false, so a player that fails to
    // answer counts as not playing.
    auto poll = std::make_shared<Poll>(Poll{players, QList<bool>(players.size(), false), int(players.size()),
                                            command, std::move(done)});
    for (int i = 0; i < players.size(); ++i) {
        QDBusMessage get = QDBusMessage::createMethodCall(players[i], kPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kPlayerInterface << QStringLiteral("PlaybackStatus");
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kCallTimeoutMs), this);
        // The callbacks share one Poll, which lives until the last of them is gone; i ties each
        // answer to its player.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, poll, i](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *w;
            if (!reply.isError())
                poll->playing[i] = reply.value().variant().toString() == QLatin1String("Playing");
            // Errors and time-outs count down too, so one silent player cannot stall the choice.
            // The polls run side by side, so the wait is about one kCallTimeoutMs, not one for
            // each player.
            if (--poll->pending > 0)
                return;
            const auto it = std::find(poll->playing.cbegin(), poll->playing.cend(), true);
            // With playing {false, true, true} the index is 1; with no true it is 0.
            const int chosen = it == poll->playing.cend() ? 0 : int(it - poll->playing.cbegin());
            // Only the last answer gets this far, so done can be moved out of the shared state.
            call(poll->players[chosen], poll->command, std::move(poll->done));
        });
    }
}

void MprisPlayers::call(const QString &player, Command command, Done done)
{
    const QDBusMessage message = QDBusMessage::createMethodCall(player, kPath, kPlayerInterface, methodName(command));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // Sent means that the player replied without an error; a time-out is reported as Failed.
        done(w->isError() ? Outcome::Failed : Outcome::Sent);
    });
}

} // namespace brimtile
