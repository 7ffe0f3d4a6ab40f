#pragma once

#include <functional>

namespace brimtile {

// The desktop's media players (play/pause, next, previous).
class MediaPlayers {
public:
    enum class Command {
        PlayPause,
        Next,
        Previous,
    };
    enum class Outcome {
        Sent,      // a player took the command
        NoPlayer,  // no player is running (or there is no session bus)
        Failed,    // the player refused or did not answer
    };
    using Done = std::function<void(Outcome)>;

    virtual ~MediaPlayers() = default;

    // Sends the command to the player that is playing, else to the first
    // player. done runs once, on the main thread.
    virtual void send(Command command, Done done) = 0;
};

} // namespace brimtile
