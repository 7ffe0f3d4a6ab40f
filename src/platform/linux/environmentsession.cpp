#include "platform/desktopsession.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace brimtile {

Q_LOGGING_CATEGORY(lcSession, "marlo.brimtile.session")

namespace {

// How often a request that waits for the environment looks again.
constexpr std::chrono::milliseconds kLookAgain{20};

class EnvironmentSession final : public DesktopSession {
public:
    EnvironmentSession(Environment environment, std::chrono::milliseconds tokenWait)
        : m_environment(std::move(environment))
        , m_tokenWait(tokenWait)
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

    void spendActivationToken(QObject *window, std::function<void()> ask) override
    {
        m_requests.push_back({window, std::exchange(m_token, {}), std::move(ask), QDeadlineTimer(m_tokenWait)});
        askInTurn();
    }

    // Other threads share the lock; the main thread takes it whole, and only
    // when no one holds it (askInTurn()).
    void readProcessEnvironment(const std::function<void()> &read) const override
    {
        const std::shared_lock lock(m_environmentLock);
        read();
    }

private:
    struct Request {
        QPointer<QObject> window;
        QByteArray token;
        std::function<void()> ask;
        QDeadlineTimer deadline;
    };

    // Asks the waiting requests in order, as far as the environment lets.
    // Each is taken off the queue before it is asked, so that a request
    // made from within an ask joins the queue behind the rest.
    void askInTurn()
    {
        while (!m_requests.empty()) {
            if (!m_requests.front().window) {
                m_requests.pop_front();
                continue;
            }
            if (m_requests.front().token.isEmpty()) {
                take().ask();
                continue;
            }
            std::unique_lock lock(m_environmentLock, std::try_to_lock);
            if (lock.owns_lock()) {
                m_giveUp = false;
                const Request request = take();
                // Qt's Wayland platform reads the token when the window asks,
                // and takes it out once used; it is taken out here in any
                // case.
                qputenv(Environment::kActivationTokenVariable, request.token);
                request.ask();
                qunsetenv(Environment::kActivationTokenVariable);
                continue;
            }
            if (!m_giveUp && !m_requests.front().deadline.hasExpired()) {
                lookAgainSoon();
                return;
            }
            m_giveUp = true;
            qCWarning(lcSession).noquote()
                << QStringLiteral("a window asks for the focus without its activation token: another thread has read "
                                  "the environment for over %1 ms")
                       .arg(m_tokenWait.count());
            take().ask();
        }
    }

    Request take()
    {
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        return request;
    }

    void lookAgainSoon()
    {
        if (!m_lookAgain) {
            // Made on first need, on the main thread, under its event loop.
            m_lookAgain = std::make_unique<QTimer>();
            m_lookAgain->setSingleShot(true);
            m_lookAgain->setInterval(kLookAgain);
            QObject::connect(m_lookAgain.get(), &QTimer::timeout, [this] { askInTurn(); });
            // The app may outlive its event loop, the session the app: at
            // quit the requests still waiting are dropped.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_lookAgain.get(),
                             &QTimer::stop);
        }
        if (!m_lookAgain->isActive())
            m_lookAgain->start();
    }

    // Without the token (see Environment::inherited()).
    const Environment m_environment;
    const std::chrono::milliseconds m_tokenWait;
    QByteArray m_token;
    mutable std::shared_mutex m_environmentLock;
    std::deque<Request> m_requests;
    // A request waited its whole limit, and the environment has not been
    // free since.
    bool m_giveUp = false;
    std::unique_ptr<QTimer> m_lookAgain;
};

} // namespace

std::unique_ptr<DesktopSession> makeDesktopSession(Environment environment, std::chrono::milliseconds tokenWait)
{
    return std::make_unique<EnvironmentSession>(
        std::move(environment).without(QString::fromLatin1(Environment::kActivationTokenVariable)), tokenWait);
}

} // namespace brimtile
