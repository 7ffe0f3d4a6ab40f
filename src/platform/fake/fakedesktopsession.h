#pragma once

#include <utility>

#include <QByteArrayList>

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
    // The request runs at once; the token it was given is kept in spent.
    void spendActivationToken(QObject *, std::function<void()> ask) override
    {
        spent.append(std::exchange(token, {}));
        ask();
    }
    void readProcessEnvironment(const std::function<void()> &read) const override { read(); }

    QStringList desktops;
    bool wayland = false;
    QString waylandSocket;
    Environment environment;
    QByteArray token;
    // Each token a window's request for the focus spent, empty for none.
    QByteArrayList spent;
};

} // namespace brimtile
