#pragma once

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

namespace brimtile {

// Runs work() on one of pool's threads and hands what it returns to done on
// the main thread, unless context is gone by then (the work itself goes on).
// work must be safe to run on another thread: it shares nothing with the
// main thread that is not locked.
template <typename Work, typename Done>
void runOffMainThread(QThreadPool &pool, QObject *context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    pool.start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        // Back to the main thread; the context is checked there, where it lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace brimtile
