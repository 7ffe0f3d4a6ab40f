/*
 * Carries a termination signal out of the signal handler and into Qt's event loop through a
 * non-blocking socket pair. The handler writes one byte to g_pipe[1]; the notifier on g_pipe[0]
 * wakes readSignals(), which emits quitRequested. The pair is shared by the whole process, and
 * g_pipe[0] >= 0 marks it as taken.
 */
#include "shell/quitsignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "shell/shelllogging.h"

namespace brimtile {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        qCWarning(lcShell) << "quit signals are already handled";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qCWarning(lcShell) << "no pipe for quit signals:" << strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
}

QuitSignals::~QuitSignals()
{
    // An instance that set nothing up has no notifier, so destroying it leaves another one's
    // handlers and pipe alone.
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::readSignals()
{
    unsigned char byte = 0;
    // Several signals may have queued up. The socket is non-blocking, so read() returns -1 once it
    // is drained and the loop ends.
    while (::read(g_pipe[0], &byte, 1) == 1)
        Q_EMIT quitRequested(byte);
}

} // namespace brimtile
