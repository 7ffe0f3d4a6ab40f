/*
 * Sets up a Unix stream socket in a temporary folder that peers can reach but that never reads or
 * answers. The constructor binds and listens, then either starts a thread running serve() or fills
 * the queue itself. The destructor wakes and joins that thread before it closes descriptors, so
 * m_peers, which has no lock, is never used by two threads at once.
 */
#include "support/silentsocket.h"

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>

namespace brimtile::test {

SilentSocket::SilentSocket(Takes takes)
    : m_path(m_folder.filePath(QStringLiteral("silent-0")))
{
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero too, hence >=; the zeroed address supplies it. On
    // failure m_listener stays -1 and isListening() is false.
    if (!m_folder.isValid() || size_t(path.size()) >= sizeof address.sun_path || ::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    const bool accepting = takes != Takes::NoMoreConnections;
    m_closes = takes == Takes::EveryConnectionToCloseIt;
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, accepting ? 16 : 0) != 0) {
        ::close(listener);
        return;
    }
    m_listener = listener;
    if (accepting) {
        m_thread = std::thread([this] { serve(); });
        return;
    }
    // Fill the queue with connections of its own that it never takes.
    for (int i = 0; i < 64; ++i) {
        // Non-blocking, so that connect() to a full queue fails at once and ends the loop instead
        // of hanging the constructor.
        const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(filler, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(filler);
            break;
        }
        m_peers.push_back(filler);
    }
}

SilentSocket::~SilentSocket()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (const int peer : m_peers)
        ::close(peer);
    for (const int fd : {m_listener, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void SilentSocket::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the listener, so a stop wins over connections still waiting.
        if (fds[1].revents != 0)
            return;
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        ++m_accepted;
        if (m_closes)
            ::close(peer);
        else
            m_peers.push_back(peer);
    }
}

} // namespace brimtile::test
