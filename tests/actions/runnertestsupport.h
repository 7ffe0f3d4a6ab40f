#pragma once

#include <chrono>
#include <optional>
#include <ostream>

#include <QString>
#include <QStringList>

#include "actions/actionfailure.h"
#include "actions/actionrunner.h"
#include "actions/keepawake.h"
#include "actions/keypresser.h"
#include "actions/monitorinput.h"
#include "platform/desktopservices.h"
#include "support/testsupport.h"

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace brimtile::test {

// A runner over the given desktop services, with the keep-awake switch, the
// key presser and the monitor input that the deck server's object graph
// would lend it.
struct RunnerOver {
    RunnerOver(DesktopServices services, Clock &clock)
        : desktop(std::move(services))
        , keepAwake(desktop.inhibitor)
        , keys(desktop.keys, desktop.remoteKeys, clock)
        , monitor(desktop.displays, desktop.sleeper)
        , runner({desktop, keepAwake, keys, monitor}, clock)
    {
    }

    DesktopServices desktop;
    KeepAwake keepAwake;
    KeyPresser keys;
    MonitorInput monitor;
    ActionRunner runner;
};

// A readable form of a result for test messages and comparisons.
inline QString describe(const ActionResult &result)
{
    if (!result)
        return QStringLiteral("ok");
    return (result->kind == ActionFailure::Kind::Unavailable ? QStringLiteral("unavailable: ")
                                                             : QStringLiteral("failed: "))
        + result->message;
}

// Asks keepAwake for a state and waits for its answer; false when it
// refused or did not answer within timeout.
inline bool switchKeepAwake(KeepAwake &keepAwake, bool on,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    std::optional<bool> answer;
    keepAwake.setActive(on, [&answer](bool ok) { answer = ok; });
    waitUntil([&answer] { return answer.has_value(); }, timeout);
    return answer.value_or(false);
}

// Presses a shortcut and waits for the answer; a failure that says so when
// none came within timeout.
inline ActionResult pressKeys(KeyPresser &presser, quint16 keyCode, quint64 modifiers,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    std::optional<ActionResult> answer;
    presser.press(keyCode, modifiers, [&answer](ActionResult result) { answer = std::move(result); });
    if (!answer)
        waitUntil([&answer] { return answer.has_value(); }, timeout);
    return answer.value_or(ActionFailure::failed(QStringLiteral("no answer")));
}

} // namespace brimtile::test
