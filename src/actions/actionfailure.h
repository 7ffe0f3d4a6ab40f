#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace brimtile {

// Why a button could not do its job, with the sentence the deck shows.
// unavailable: the computer lacks what the action needs or cannot reach it;
// failed: the action's data is not valid or the computer refused.
struct ActionFailure final {
    enum class Kind {
        Unavailable,
        Failed,
    };

    Kind kind = Kind::Failed;
    QString message;

    static ActionFailure unavailable(QString message) { return {Kind::Unavailable, std::move(message)}; }
    static ActionFailure failed(QString message) { return {Kind::Failed, std::move(message)}; }

    bool operator==(const ActionFailure &) const = default;
};

// No failure is success.
using ActionResult = std::optional<ActionFailure>;

// Receives the result of an asynchronous run, on the main thread.
using ActionDone = std::function<void(ActionResult)>;

} // namespace brimtile
