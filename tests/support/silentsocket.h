#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include <QString>
#include <QTemporaryDir>

namespace brimtile::test {

// A Unix socket that takes every connection and never says a word, as a
// server that has stopped answering would: its peers stay connected, and
// what they send is never read, until the object goes. It accepts on a
// thread of its own, so that it takes connections while the test's thread
// waits. Or, as a server hung for longer, one that accepts nothing and whose
// queue of connections is full: a connect() there waits. Or, as a server that
// turns every client away, one that takes each connection and closes it at
// once.
class SilentSocket final {
public:
    enum class Takes { EveryConnection, NoMoreConnections, EveryConnectionToCloseIt };

    explicit SilentSocket(Takes takes = Takes::EveryConnection);
    ~SilentSocket();
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

    bool isListening() const { return m_listener >= 0; }
    // The socket's absolute path.
    QString path() const { return m_path; }
    // How many connections it has taken so far.
    int accepted() const { return m_accepted.load(); }

private:
    void serve();

    QTemporaryDir m_folder;
    QString m_path;
    int m_listener = -1;
    bool m_closes = false;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_accepted{0};
    std::vector<int> m_peers;
    std::thread m_thread;
};

} // namespace brimtile::test
