#pragma once

#include "platform/desktopsession.h"

namespace brimtile {

// A session a test describes; it keeps the token it is given.
class FakeDesktopSession final : public DesktopSession {
public:
    QStringList desktopNames() const override { return desktops; }
    bool isWayland() const override { return wayland; }
    QString waylandDisplaySocket() const override { return waylandSocket; }
    const Environment &childEnvironment() const override { return environment; }
    QByteArray activationToken() const override { return token; }
    void setActivationToken(const QByteArray &given) override { token = given; }

    QStringList desktops;
    bool wayland = false;
    QString waylandSocket;
    Environment environment;
    QByteArray token;
};

} // namespace brimtile
