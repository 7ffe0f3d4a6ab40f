#include "platform/desktopsession.h"

#include <QtGlobal>

namespace brimtile {

namespace {

class EnvironmentSession final : public DesktopSession {
public:
    explicit EnvironmentSession(Environment environment)
        : m_environment(std::move(environment))
    {
    }

    QStringList desktopNames() const override
    {
        return m_environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }

    bool isWayland() const override
    {
        return m_environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
               || !m_environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    }

    QString waylandDisplaySocket() const override
    {
        const QString name = m_environment.value(QStringLiteral("WAYLAND_DISPLAY"));
        const QString display = name.isEmpty() ? QStringLiteral("wayland-0") : name;
        if (display.startsWith(QLatin1Char('/')))
            return display;
        const QString runtime = m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtime.isEmpty())
            return {};
        return runtime + QLatin1Char('/') + display;
    }

    const Environment &childEnvironment() const override { return m_environment; }

    // Qt's Wayland platform reads the token from the process's environment
    // when a window asks for the focus, and takes it out again once spent:
    // so it lives there, and is read and written on the main thread alone.
    QByteArray activationToken() const override { return qgetenv(Environment::kActivationTokenVariable); }

    void setActivationToken(const QByteArray &token) override
    {
        if (token.isEmpty())
            qunsetenv(Environment::kActivationTokenVariable);
        else
            qputenv(Environment::kActivationTokenVariable, token);
    }

private:
    // Without the token (see Environment::inherited()).
    const Environment m_environment;
};

} // namespace

std::unique_ptr<DesktopSession> makeDesktopSession(Environment environment)
{
    return std::make_unique<EnvironmentSession>(std::move(environment).without(
        QString::fromLatin1(Environment::kActivationTokenVariable)));
}

} // namespace brimtile
