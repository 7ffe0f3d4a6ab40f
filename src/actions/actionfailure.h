#pragma once

#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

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

// Runs work on one of pool's threads and hands its result to done on the
// main thread, unless context is gone by then.
inline void runOffMainThread(QThreadPool &pool, QObject *context, std::function<ActionResult()> work, ActionDone done)
{
    QPointer<QObject> guard(context);
    pool.start([guard, work = std::move(work), done = std::move(done)]() mutable {
        ActionResult result = work();
        // Back to the main thread; the context is checked there, where it lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace brimtile
