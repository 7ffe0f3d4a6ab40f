// The libraries that read the process's environment themselves on threads
// other than the main one, with getenv interposed: libpulse connecting to a
// stand-in sound server that speaks the native protocol up to the client's
// name, and libwayland taking up the clipboard's connection. Each read is
// checked at the moment it is made: the main thread tries then to hand a
// window its activation token through the environment, and must find it
// held. And a remote session's X display that takes libpulse's connection
// and never answers: the main thread does not wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "base/environment.h"
#include "platform/desktopsession.h"
#include "platform/linux/datacontrolclipboard.h"
#include "platform/linux/pulseaudiooutput.h"
#include "support/silentsocket.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace std::chrono_literals;

namespace {

// What the main thread found when a read was made on another thread.
enum class Found {
    Held,      // the environment was held: the window's token had to wait
    Changed,   // the token went into the environment while the read was made
    Waited,    // the main thread did not answer: it waited on the environment
    Unchecked, // the main thread had not answered for an earlier read yet
};

struct Read {
    std::string name;
    Found found;
};

// How long a read waits for the main thread's answer.
constexpr auto kAnswerLimit = 2s;

const QByteArray kProbeToken = "probe-token";

// Watches the reads made on threads other than the main one while it lives.
// For each, the main thread is asked to hand a window a token at once, and
// the read goes on when it has answered.
class ReadWatch final {
public:
    explicit ReadWatch(DesktopSession &session)
        : m_session(session)
        , m_main(std::this_thread::get_id())
    {
        s_watch = this;
    }
    ~ReadWatch()
    {
        s_watch = nullptr;
        // Answers still on their way find the watch gone.
        QCoreApplication::processEvents();
    }
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    std::vector<Read> reads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }

    // From the interposed getenv, on the reading thread.
    static void noteRead(const char *name)
    {
        thread_local bool noting = false;
        ReadWatch *watch = s_watch;
        if (!watch || noting || std::this_thread::get_id() == watch->m_main)
            return;
        noting = true;
        watch->check(name ? name : "");
        noting = false;
    }

private:
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<Found> found;
    };

    void check(const std::string &name)
    {
        Found found = Found::Unchecked;
        // A main thread that left an earlier question unanswered is still
        // waiting: asking again would only wait as long.
        if (!m_unanswered) {
            auto answer = std::make_shared<Answer>();
            // (Dropped, should the watch be gone first.)
            QMetaObject::invokeMethod(
                &m_window, [this, answer] { tryAToken(*answer); }, Qt::QueuedConnection);
            std::unique_lock lock(answer->mutex);
            if (answer->given.wait_for(lock, kAnswerLimit, [&] { return answer->found.has_value(); })) {
                found = *answer->found;
            } else {
                found = Found::Waited;
                m_unanswered = true;
            }
        }
        const std::lock_guard lock(m_mutex);
        m_reads.push_back({name, found});
    }

    // On the main thread: hands a window a token, which reaches the
    // environment now unless another thread holds it.
    void tryAToken(Answer &answer)
    {
        auto changed = std::make_shared<bool>(false);
        m_session.setActivationToken(kProbeToken);
        m_session.spendActivationToken(&m_window, [changed] {
            *changed = qgetenv(Environment::kActivationTokenVariable) == kProbeToken;
        });
        // Free again: later reads ask again.
        m_unanswered = false;
        const std::lock_guard lock(answer.mutex);
        answer.found = *changed ? Found::Changed : Found::Held;
        answer.given.notify_all();
    }

    static inline std::atomic<ReadWatch *> s_watch{nullptr};

    DesktopSession &m_session;
    const std::thread::id m_main;
    QObject m_window;
    std::atomic<bool> m_unanswered{false};
    mutable std::mutex m_mutex;
    std::vector<Read> m_reads;
};

char *lookUp(const char *name)
{
    if (!name || !environ)
        return nullptr;
    const std::size_t length = std::strlen(name);
    for (char **entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    }
    return nullptr;
}

} // namespace

// Every library in this process that asks for a variable comes here first.
extern "C" char *getenv(const char *name) noexcept
{
    ReadWatch::noteRead(name);
    return lookUp(name);
}

extern "C" char *secure_getenv(const char *name) noexcept
{
    ReadWatch::noteRead(name);
    return lookUp(name);
}

namespace {

// The native protocol's words this server knows.
constexpr quint32 kError = 0;
constexpr quint32 kReply = 2;
constexpr quint32 kAuth = 8;
constexpr quint32 kSetClientName = 9;
constexpr quint32 kNoSuchEntity = 5;
constexpr quint32 kControlChannel = 0xffffffffU;
constexpr std::size_t kFrameHead = 20;

quint32 bigEndian(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return ntohl(value);
}

// A control packet of 32-bit values, framed as the native protocol frames it.
QByteArray packet(std::initializer_list<quint32> values)
{
    QByteArray body;
    for (const quint32 value : values) {
        const quint32 wire = htonl(value);
        body.append('L');
        body.append(reinterpret_cast<const char *>(&wire), sizeof wire);
    }
    QByteArray frame;
    for (const quint32 value : {quint32(body.size()), kControlChannel, 0U, 0U, 0U}) {
        const quint32 wire = htonl(value);
        frame.append(reinterpret_cast<const char *>(&wire), sizeof wire);
    }
    return frame + body;
}

// A sound server that lets every client in (any cookie, no shared memory),
// takes its name, and then has no sinks: it answers every later request
// with an error. It runs on a thread of its own.
class StandInSoundServer final {
public:
    StandInSoundServer()
        : m_path(m_folder.filePath(QStringLiteral("native")))
        , m_wake(::eventfd(0, EFD_CLOEXEC))
    {
        const QByteArray path = QFile::encodeName(m_path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0) {
            ::close(m_listener);
            m_listener = -1;
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~StandInSoundServer()
    {
        if (m_thread.joinable()) {
            ::eventfd_write(m_wake, 1);
            m_thread.join();
        }
        if (m_listener >= 0)
            ::close(m_listener);
        ::close(m_wake);
    }
    StandInSoundServer(const StandInSoundServer &) = delete;
    StandInSoundServer &operator=(const StandInSoundServer &) = delete;

    bool isListening() const { return m_listener >= 0; }
    // The address libpulse takes in PULSE_SERVER.
    QByteArray address() const { return "unix:" + QFile::encodeName(m_path); }
    // How many clients got as far as their name: each had the cookie
    // taken and described itself.
    int named() const { return m_named.load(); }

private:
    struct Client {
        int fd;
        QByteArray pending;
    };

    void serve()
    {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> fds{{m_wake, POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const Client &client : clients)
                fds.push_back({client.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            if (fds[1].revents) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    clients.push_back({fd, {}});
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                Client &client = clients[i - 2];
                char buffer[4096];
                const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ::close(client.fd);
                    client.fd = -1;
                    continue;
                }
                client.pending.append(buffer, got);
                answer(client);
            }
            std::erase_if(clients, [](const Client &client) { return client.fd < 0; });
        }
        for (const Client &client : clients)
            ::close(client.fd);
    }

    // Answers each whole packet the client has sent.
    void answer(Client &client)
    {
        while (std::size_t(client.pending.size()) >= kFrameHead) {
            const quint32 length = bigEndian(client.pending, 0);
            if (std::size_t(client.pending.size()) < kFrameHead + length)
                return;
            const quint32 channel = bigEndian(client.pending, 4);
            const QByteArray body = client.pending.mid(kFrameHead, length);
            client.pending.remove(0, qsizetype(kFrameHead + length));
            // A command and its tag, each a 32-bit value.
            if (channel != kControlChannel || body.size() < 10 || body[0] != 'L' || body[5] != 'L')
                continue;
            const quint32 command = bigEndian(body, 1);
            const quint32 tag = bigEndian(body, 6);
            QByteArray reply;
            if (command == kAuth) {
                reply = packet({kReply, tag, 32}); // protocol 32, no shared memory
            } else if (command == kSetClientName) {
                reply = packet({kReply, tag, 7}); // the client's index
                ++m_named;
            } else {
                reply = packet({kError, tag, kNoSuchEntity});
            }
            ::send(client.fd, reply.constData(), std::size_t(reply.size()), MSG_NOSIGNAL);
        }
    }

    QTemporaryDir m_folder;
    QString m_path;
    int m_listener = -1;
    int m_wake;
    std::atomic<int> m_named{0};
    std::thread m_thread;
};

// The sound backend as the app builds it on the session.
PulseAudioOutput soundOf(const DesktopSession &session)
{
    return PulseAudioOutput(2s, [&session](const std::function<void()> &read) { session.readProcessEnvironment(read); });
}

// What the libraries find: a stand-in sound server, a compositor that hangs
// up on every client, no remote session, and the session as the app makes
// it from that environment.
struct Desktop {
    StandInSoundServer sound;
    test::SilentSocket compositor{test::SilentSocket::Takes::EveryConnectionToCloseIt};
    test::ScopedEnv local{"SSH_CONNECTION"};
    test::ScopedEnv server{"PULSE_SERVER", sound.address()};
    test::ScopedEnv display{"WAYLAND_DISPLAY", QFile::encodeName(compositor.path())};
    std::unique_ptr<DesktopSession> session = makeDesktopSession(Environment::inherited());
};

// Two volume taps on the sound thread: two connections, each as far as the
// client's name; then the default sink is asked for and found missing.
void tapTheVolumeTwice(Desktop &desktop)
{
    std::atomic<bool> done{false};
    std::jthread sound([&] {
        PulseAudioOutput output = soundOf(*desktop.session);
        for (int tap = 0; tap < 2; ++tap)
            EXPECT_FALSE(output.defaultOutput()) << "the server has no sink";
        done = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }, 20s));
    sound.join();
    EXPECT_EQ(desktop.sound.named(), 2) << "a connection did not get as far as the client's name";
}

// A copy from the background: the clipboard asks the compositor, on a
// thread of its own, whether it offers data-control.
void copyFromTheBackground(Desktop &desktop)
{
    DataControlClipboard clipboard(*desktop.session);
    std::optional<Clipboard::Outcome> outcome;
    clipboard.setTextFromBackground(QStringLiteral("texto"), [&](Clipboard::Outcome given) { outcome = given; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 10s));
    EXPECT_EQ(*outcome, Clipboard::Outcome::Failed) << "the compositor hung up";
    EXPECT_EQ(desktop.compositor.accepted(), 1);
}

struct ReadCase {
    const char *name;
    // A variable the library is known to read there.
    const char *known;
    // On the main thread, which keeps answering meanwhile.
    void (*run)(Desktop &desktop);
};

const ReadCase kReadCases[] = {
    // The variables that describe the client, read once the server has
    // taken the cookie, at the very end of the connection.
    {"libpulse", "PULSE_PROP", tapTheVolumeTwice},
    {"libwayland", "WAYLAND_DEBUG", copyFromTheBackground},
};

class EnvironmentReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(EnvironmentReads, EveryReadOnAnotherThreadIsMadeWhileTheEnvironmentIsHeld)
{
    const ReadCase &c = GetParam();
    Desktop desktop;
    ASSERT_TRUE(desktop.sound.isListening());
    ASSERT_TRUE(desktop.compositor.isListening());
    std::vector<Read> reads;
    {
        ReadWatch watch(*desktop.session);
        c.run(desktop);
        reads = watch.reads();
    }
    QStringList names;
    QStringList unheld;
    for (const Read &read : reads) {
        const QString name = QString::fromStdString(read.name);
        names << name;
        if (read.found == Found::Changed)
            unheld << name + QStringLiteral(" (a token went into the environment meanwhile)");
        else if (read.found == Found::Waited)
            unheld << name + QStringLiteral(" (the main thread could not answer: it waited on the environment)");
        else if (read.found == Found::Unchecked)
            unheld << name + QStringLiteral(" (not checked: the main thread had not answered for an earlier read)");
    }
    std::printf("%s, read on another thread: %s\n", c.name, qPrintable(names.join(QStringLiteral(", "))));
    EXPECT_TRUE(names.contains(QString::fromLatin1(c.known))) << "no read of " << c.known << " was seen";
    EXPECT_TRUE(unheld.isEmpty()) << qPrintable(unheld.join(QStringLiteral("\n")));
}

INSTANTIATE_TEST_SUITE_P(Libraries, EnvironmentReads, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// An X server that takes connections on the loopback and never answers, as a
// forwarded display that hangs: an X client connecting to it waits for its
// first answer until the server hangs up, which it does when told, or
// by itself after kHangLimit, so that a test whose main thread waits for the
// client is seen to wait rather than hang.
class HungXServer final {
public:
    static constexpr auto kHangLimit = 10s;

    HungXServer()
        : m_wake(::eventfd(0, EFD_CLOEXEC))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0
            || ntohs(address.sin_port) <= 6000) {
            ::close(m_listener);
            m_listener = -1;
            return;
        }
        m_display = "127.0.0.1:" + QByteArray::number(ntohs(address.sin_port) - 6000);
        m_thread = std::thread([this] { serve(); });
    }
    ~HungXServer()
    {
        hangUp();
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
        ::close(m_wake);
    }
    HungXServer(const HungXServer &) = delete;
    HungXServer &operator=(const HungXServer &) = delete;

    bool isListening() const { return m_listener >= 0; }
    // As DISPLAY names it.
    QByteArray display() const { return m_display; }
    int accepted() const { return m_accepted.load(); }
    // Closes every connection, and takes no more.
    void hangUp() { ::eventfd_write(m_wake, 1); }

private:
    void serve()
    {
        std::vector<int> peers;
        QElapsedTimer since;
        since.start();
        for (;;) {
            pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_listener, POLLIN, 0}};
            const qint64 left = std::chrono::milliseconds(kHangLimit).count() - since.elapsed();
            if (left <= 0 || ::poll(fds, 2, int(left)) == 0 || fds[0].revents)
                break;
            if (fds[1].revents) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    peers.push_back(fd);
                    ++m_accepted;
                }
            }
        }
        for (const int fd : peers)
            ::close(fd);
    }

    int m_listener = -1;
    int m_wake;
    QByteArray m_display;
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

// In a remote session libpulse takes the X display's properties as it makes
// its context, within the environment's hold; the display hangs. A window
// that asks for the focus meanwhile does not wait: it asks without its token
// once the session's limit has passed, and so does the next at once; once
// the display has hung up and the connection ended, a window gets its token
// again.
TEST(EnvironmentReads, AWindowDoesNotWaitForAHungRemoteDisplay)
{
    StandInSoundServer sound;
    HungXServer x;
    ASSERT_TRUE(sound.isListening());
    ASSERT_TRUE(x.isListening());
    const test::ScopedEnv server("PULSE_SERVER", sound.address());
    const test::ScopedEnv remote("SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22");
    const test::ScopedEnv display("DISPLAY", x.display());
    constexpr auto kTokenWait = 300ms;
    const auto session = makeDesktopSession(Environment::inherited(), kTokenWait);
    const test::CategoryLog log("marlo.brimtile.session");

    std::atomic<bool> done{false};
    // (Should the test end early, it waits at most until the display hangs up
    // by itself.)
    std::jthread soundThread([&] {
        PulseAudioOutput output = soundOf(*session);
        EXPECT_FALSE(output.defaultOutput());
        done = true;
    });
    // libpulse now waits for the display's first answer.
    ASSERT_TRUE(test::waitUntil([&] { return x.accepted() == 1; }, 8s));

    QObject first;
    QObject second;
    std::optional<QByteArray> firstAskedWith;
    std::optional<QByteArray> secondAskedWith;
    const auto ask = [&session](QObject &window, std::optional<QByteArray> &askedWith) {
        session->setActivationToken("panel-token");
        QElapsedTimer took;
        took.start();
        session->spendActivationToken(&window, [&askedWith] {
            askedWith = qgetenv(Environment::kActivationTokenVariable);
        });
        return took.elapsed();
    };
    EXPECT_LT(ask(first, firstAskedWith), 200) << "the main thread waited for the sound thread";
    EXPECT_FALSE(firstAskedWith.has_value()) << "asked while libpulse held the environment";
    ASSERT_TRUE(test::waitUntil([&] { return firstAskedWith.has_value(); }, kTokenWait + 2s));
    EXPECT_EQ(*firstAskedWith, QByteArray()) << "the token went into the environment";
    EXPECT_EQ(log.count(QStringLiteral("without its activation token")), 1);

    EXPECT_LT(ask(second, secondAskedWith), 200);
    ASSERT_TRUE(secondAskedWith.has_value()) << "the next window waited again";
    EXPECT_EQ(*secondAskedWith, QByteArray());
    EXPECT_EQ(log.count(QStringLiteral("without its activation token")), 2);

    x.hangUp();
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }, 5s));
    soundThread.join();
    EXPECT_EQ(sound.named(), 1) << "libpulse went on to the sound server once the display hung up";
    std::optional<QByteArray> againAskedWith;
    ask(first, againAskedWith);
    EXPECT_EQ(againAskedWith, std::optional<QByteArray>("panel-token"));
}

} // namespace
