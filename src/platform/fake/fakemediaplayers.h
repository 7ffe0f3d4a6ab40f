#pragma once

#include <QList>

#include "platform/mediaplayers.h"

namespace brimtile {

// Answers every command at once with outcome and records the commands.
class FakeMediaPlayers final : public MediaPlayers {
public:
    Outcome outcome = Outcome::Sent;
    QList<Command> commands;

    void send(Command command, Done done) override
    {
        commands << command;
        done(outcome);
    }
};

} // namespace brimtile
