#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "platform/idleinhibitor.h"

namespace brimtile {

// Keeps the screen from sleeping while on, by holding one idle inhibition.
// One instance, made with the action runner and shared with the server and
// the menu. Main thread only; starts off at every launch.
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

    // True when the state is now as asked. Asking for the current state
    // does nothing. A refused switch leaves everything as it was and
    // calls no one.
    bool setActive(bool on);


Q_SIGNALS:
    void isActiveChanged();

private:
    std::shared_ptr<IdleInhibitor> m_inhibitor;
    QString m_reason;
    bool m_active = false;
    quint32 m_assertion = 0;
};

} // namespace brimtile
