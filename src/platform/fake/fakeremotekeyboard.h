#pragma once

#include <QList>

#include "platform/remotekeyboard.h"

namespace brimtile {

// A desktop keyboard that the test answers for: start() counts and moves to
// Starting; the test moves it on with setState(). Sent events are recorded;
// refuses makes send() fail.
class FakeRemoteKeyboard final : public RemoteKeyboard {
public:
    int starts = 0;
    bool refuses = false;
    // What lastEnd() says; the test sets it with the state.
    End end = End::Quietly;
    QList<KeyEvent> sent;

    State state() const override { return m_state; }
    End lastEnd() const override { return end; }
    int sessionNumber() const override { return m_session; }
    void start() override
    {
        ++starts;
        setState(State::Starting);
    }
    void stop() override
    {
        if (m_state == State::Starting || m_state == State::Started)
            setState(State::Idle);
    }
    void send(const QList<KeyEvent> &events, std::function<void(bool)> done) override
    {
        if (refuses || m_state != State::Started) {
            done(false);
            return;
        }
        sent << events;
        done(true);
    }

    void setState(State state)
    {
        if (state == m_state)
            return;
        if (state == State::Started)
            ++m_session;
        m_state = state;
        Q_EMIT stateChanged();
    }

private:
    State m_state = State::Idle;
    int m_session = 0;
};

} // namespace brimtile
