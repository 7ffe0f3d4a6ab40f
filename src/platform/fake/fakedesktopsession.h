#pragma once

#include "platform/desktopsession.h"

namespace brimtile {

// A session a test describes; it keeps the token it is given.
class FakeDesktopSession final : public DesktopSession {
public:
    QStringList desktopNames() const override { return desktops; }
    QByteArray activationToken() const override { return token; }
    void setActivationToken(const QByteArray &given) override { token = given; }

    QStringList desktops;
    QByteArray token;
};

} // namespace brimtile
