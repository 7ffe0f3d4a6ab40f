#pragma once

#include <chrono>

#include <QObject>

#include "actions/action.h"
#include "actions/actionfailure.h"
#include "base/clock.h"
#include "platform/powercommands.h"

namespace brimtile {

// Performs a power action by running its command line as a child process
// (error output to a pipe, standard output to the null device, standard
// input and environment inherited). The child is polled up to 30 times,
// 0.1 s apart on the clock: an exit with status 0, or a child still running
// after the last poll, is success, and a child still running is left to
// finish on its own. A non-zero exit is a failure: a refusal of the
// permission service (polkit) is reported as the missing permission, any
// other as the system's refusal.
class PowerPerformer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerPerformer)
public:
    static constexpr int kPolls = 30;
    static constexpr std::chrono::milliseconds kPollInterval{100};

    PowerPerformer(PowerCommands commands, Clock &clock, QObject *parent = nullptr);

    const PowerCommands &commands() const { return m_commands; }
    PowerCommands::CommandLine commandLine(PowerAction action) const;

    // done runs once, on the main thread.
    void perform(PowerAction action, ActionDone done);

    static QString launchFailedMessage();
    static QString noPermissionMessage();
    static QString refusedMessage();

private:
    PowerCommands m_commands;
    Clock &m_clock;
};

} // namespace brimtile
