/*
 * Switches an idle inhibition on and off, one request at a time. setActive and toggle both queue a
 * request and call startNext, which hands a switch to the inhibitor; the answer comes back through
 * finish, which updates the state, tells the caller and moves on to the next request.
 */
#include "actions/keepawake.h"

#include <QPointer>

#include "base/translations.h"

namespace brimtile {

QString KeepAwake::defaultReason()
{
    return Translations::localized(QStringLiteral("Brimtile: Manter acordado"));
}

KeepAwake::KeepAwake(std::shared_ptr<IdleInhibitor> inhibitor, QString reason, QObject *parent)
    : QObject(parent)
    , m_inhibitor(std::move(inhibitor))
    , m_reason(std::move(reason))
{
}

void KeepAwake::setActive(bool on, Done done)
{
    m_waiting.push_back({on, std::move(done)});
    startNext();
}

void KeepAwake::toggle(Done done)
{
    m_waiting.push_back({std::nullopt, std::move(done)});
    startNext();
}

void KeepAwake::startNext()
{
    while (!m_switching && !m_waiting.empty()) {
        Request request = std::move(m_waiting.front());
        m_waiting.pop_front();
        // A toggle gets its direction only here: two toggles queued while off turn the state on,
        // then off again.
        const bool on = request.on.value_or(!m_active);
        if (on == m_active || !m_inhibitor) {
            if (request.done)
                request.done(on == m_active);
            continue;
        }
        // Set before the call, because an inhibitor that answers at once runs finish inside it,
        // and finish clears the flag.
        m_switching = true;
        QPointer<KeepAwake> self(this);
        if (on) {
            m_inhibitor->inhibit(m_reason, [self, done = std::move(request.done)](std::optional<quint32> cookie) {
                if (!self)
                    return;
                if (cookie)
                    self->m_assertion = *cookie;
                self->finish(true, cookie.has_value(), done);
            });
        } else {
            m_inhibitor->release(m_assertion, [self, done = std::move(request.done)](IdleInhibitor::Release release) {
                if (!self)
                    return;
                const bool ok = release != IdleInhibitor::Release::Refused;
                if (ok)
                    self->m_assertion = 0;
                self->finish(false, ok, done);
            });
        }
    }
}

void KeepAwake::finish(bool on, bool ok, Done done)
{
    // Cleared before done runs, so that a request made from done is not held back by this switch.
    m_switching = false;
    if (ok) {
        m_active = on;
        Q_EMIT isActiveChanged();
    }
    if (done)
        done(ok);
    startNext();
}

} // namespace brimtile
