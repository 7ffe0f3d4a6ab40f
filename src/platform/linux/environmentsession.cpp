#include "platform/desktopsession.h"

#include <mutex>
#include <utility>

#include <QtGlobal>

namespace brimtile {

namespace {

class EnvironmentSession final : public DesktopSession {
public:
    explicit EnvironmentSession(Environment environment)
        : m_environment(std::move(environment))
        , m_token(qgetenv(Environment::kActivationTokenVariable))
    {
        qunsetenv(Environment::kActivationTokenVariable);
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

    QByteArray activationToken() const override { return m_token; }
    void setActivationToken(const QByteArray &token) override { m_token = token; }

    // Qt's Wayland platform reads the token from the process's environment
    // when a window asks for the focus, and takes it out once spent: it is
    // there only for that moment, while no other thread reads the
    // environment through readProcessEnvironment().
    void spendActivationToken(const std::function<void()> &ask) override
    {
        const QByteArray token = std::exchange(m_token, {});
        const std::lock_guard lock(m_environmentLock);
        if (!token.isEmpty())
            qputenv(Environment::kActivationTokenVariable, token);
        ask();
        qunsetenv(Environment::kActivationTokenVariable);
    }

    void readProcessEnvironment(const std::function<void()> &read) const override
    {
        const std::lock_guard lock(m_environmentLock);
        read();
    }

private:
    // Without the token (see Environment::inherited()).
    const Environment m_environment;
    QByteArray m_token;
    mutable std::mutex m_environmentLock;
};

} // namespace

std::unique_ptr<DesktopSession> makeDesktopSession(Environment environment)
{
    return std::make_unique<EnvironmentSession>(std::move(environment).without(
        QString::fromLatin1(Environment::kActivationTokenVariable)));
}

} // namespace brimtile
