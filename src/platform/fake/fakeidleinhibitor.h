#pragma once

#include <QStringList>

#include "platform/idleinhibitor.h"

namespace brimtile {

// Hands out cookies 1, 2, …; records "inhibit:<reason>" and "release:<cookie>".
class FakeIdleInhibitor final : public IdleInhibitor {
public:
    bool refuseInhibit = false;
    Release releaseAnswer = Release::Released;
    QStringList calls;
    quint32 nextCookie = 1;

    std::optional<quint32> inhibit(const QString &reason) override
    {
        calls << QStringLiteral("inhibit:") + reason;
        if (refuseInhibit)
            return std::nullopt;
        return nextCookie++;
    }
    Release release(quint32 cookie) override
    {
        calls << QStringLiteral("release:") + QString::number(cookie);
        return releaseAnswer;
    }
};

} // namespace brimtile
