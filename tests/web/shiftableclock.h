#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

#include "base/clock.h"

namespace brimtile {

// The real clocks moved forward by a test-controlled offset: time passes as
// usual (keep-alives, stats, pacing all run in real time), and shift() jumps
// ahead, running at once whatever came due.
class ShiftableClock final : public QObject, public Clock {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftableClock)
public:
    explicit ShiftableClock(QObject *parent = nullptr);

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    void schedule(std::chrono::milliseconds delay, const QObject *guard, std::function<void()> fn) override;

    void shift(std::chrono::milliseconds by);

private:
    struct Pending {
        qint64 dueMs;
        quint64 sequence;
        QPointer<const QObject> guard;
        bool guarded;
        std::function<void()> fn;
    };
    void runDue();
    void rearm();

    QElapsedTimer m_elapsed;
    qint64 m_offsetMs = 0;
    quint64 m_sequence = 0;
    std::vector<Pending> m_pending;
    QTimer m_timer;
};

} // namespace brimtile
