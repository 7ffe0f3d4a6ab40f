#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "platform/idleinhibitor.h"

namespace brimtile {

// Keeps the screen from sleeping while on, by holding one idle inhibition.
// One instance, made with the action runner and shared with the server and
// the menu. Main thread only; starts off at every launch. A switch waits
// for the desktop without blocking; switches asked for meanwhile wait their
// turn, in order.
class KeepAwake final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeepAwake)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged FINAL)
public:
    // "Brimtile: Manter acordado" in the app's language.
    static QString defaultReason();

    explicit KeepAwake(std::shared_ptr<IdleInhibitor> inhibitor, QString reason = defaultReason(),
                       QObject *parent = nullptr);

    bool isActive() const { return m_active; }
    // The held inhibition's cookie, 0 when none.
    quint32 assertion() const { return m_assertion; }
    const QString &reason() const { return m_reason; }

    // Receives true when the state is now as asked.
    using Done = std::function<void(bool)>;

    // Asking for the current state does nothing and answers true. A refused
    // switch leaves everything as it was and calls no one. done runs once,
    // on the main thread: at once, or when the desktop has answered.
    void setActive(bool on, Done done = {});
    // Switches to the opposite of the state it finds when its turn comes.
    void toggle(Done done = {});
    // Whether a switch is waiting for the desktop.
    bool isSwitching() const { return m_switching; }

Q_SIGNALS:
    void isActiveChanged();

private:
    struct Request {
        std::optional<bool> on; // nothing: the opposite of the state then
        Done done;
    };

    void startNext();
    void finish(bool on, bool ok, Done done);

    std::shared_ptr<IdleInhibitor> m_inhibitor;
    QString m_reason;
    bool m_active = false;
    quint32 m_assertion = 0;
    std::deque<Request> m_waiting;
    bool m_switching = false;
};

} // namespace brimtile
