#pragma once

#include <functional>
#include <vector>

#include <QStringList>

#include "platform/idleinhibitor.h"

namespace brimtile {

// Hands out cookies 1, 2, …; records "inhibit:<reason>" and "release:<cookie>".
// Answers at once, unless hold is set: then the answers wait in pending
// until answerPending() (a service that has not answered yet).
class FakeIdleInhibitor final : public IdleInhibitor {
public:
    bool refuseInhibit = false;
    Release releaseAnswer = Release::Released;
    bool hold = false;
    QStringList calls;
    quint32 nextCookie = 1;
    std::vector<std::function<void()>> pending;

    void inhibit(const QString &reason, Inhibited done) override
    {
        calls << QStringLiteral("inhibit:") + reason;
        answer([this, done = std::move(done)] {
            done(refuseInhibit ? std::nullopt : std::optional<quint32>(nextCookie++));
        });
    }
    void release(quint32 cookie, Released done) override
    {
        calls << QStringLiteral("release:") + QString::number(cookie);
        answer([this, done = std::move(done)] { done(releaseAnswer); });
    }

    void answerPending()
    {
        auto answers = std::move(pending);
        pending.clear();
        for (auto &answer : answers)
            answer();
    }

private:
    void answer(std::function<void()> fn)
    {
        if (hold)
            pending.push_back(std::move(fn));
        else
            fn();
    }
};

} // namespace brimtile
