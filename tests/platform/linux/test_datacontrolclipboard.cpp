// The Wayland clipboard from the background against compositors of the
// test's own: one that lists its globals (with or without the data-control
// manager) and one that takes the connection and never answers, with wl-copy
// and wl-paste stood in for by scripts. Every copy is answered within a
// bound, the compositor is asked once, and the clipboard goes at once
// whatever is still waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wayland-server.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "base/environment.h"
#include "platform/desktopsession.h"
#include "platform/linux/datacontrolclipboard.h"
#include "support/silentsocket.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace std::chrono_literals;
using Outcome = Clipboard::Outcome;

namespace {

const wl_interface kDataControlManager = {"zwlr_data_control_manager_v1", 2, 0, nullptr, 0, nullptr};

void bindManager(wl_client *client, void *, uint32_t version, uint32_t id)
{
    wl_resource_create(client, &kDataControlManager, int(version), id);
}

// A compositor that answers: it lists its globals, the data-control manager
// among them or not, and counts the clients that connect. It runs on a thread
// of its own.
class AnsweringCompositor final {
public:
    explicit AnsweringCompositor(bool offersDataControl)
        : m_path(m_folder.filePath(QStringLiteral("wayland-0")))
        , m_display(wl_display_create())
    {
        if (offersDataControl)
            wl_global_create(m_display, &kDataControlManager, 2, nullptr, bindManager);
        m_created.listener.notify = [](wl_listener *listener, void *) {
            ++*reinterpret_cast<Counter *>(listener)->count;
        };
        m_created.count = &m_clients;
        wl_display_add_client_created_listener(m_display, &m_created.listener);

        const QByteArray path = QFile::encodeName(m_path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
            || wl_display_add_socket_fd(m_display, fd) != 0) {
            ::close(fd);
            return;
        }
        m_listening = true;
        m_thread = std::thread([this] {
            wl_event_loop *loop = wl_display_get_event_loop(m_display);
            while (!m_stop) {
                wl_event_loop_dispatch(loop, 20);
                wl_display_flush_clients(m_display);
            }
        });
    }
    ~AnsweringCompositor()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
    }
    AnsweringCompositor(const AnsweringCompositor &) = delete;
    AnsweringCompositor &operator=(const AnsweringCompositor &) = delete;

    bool isListening() const { return m_listening; }
    QString path() const { return m_path; }
    int accepted() const { return m_clients.load(); }

private:
    struct Counter {
        wl_listener listener; // first: the listener's address is the counter's
        std::atomic<int> *count;
    };

    QTemporaryDir m_folder;
    QString m_path;
    wl_display *m_display;
    Counter m_created{};
    std::atomic<int> m_clients{0};
    std::atomic<bool> m_stop{false};
    bool m_listening = false;
    std::thread m_thread;
};

// What the session's WAYLAND_DISPLAY leads to.
enum class Compositor { None, Silent, NotAccepting, HangsUp, WithoutDataControl, WithDataControl };

// Stand-ins for wl-copy and wl-paste in a folder that is all of PATH: the
// text they handle goes to and comes from a file in that folder.
class Programs final {
public:
    enum class Kind {
        None,       // neither is installed
        Working,    // wl-copy keeps its standard input, wl-paste prints it
        ReadsOther, // wl-paste prints something else
        CopyHangs,  // wl-copy never ends (and notes its process id)
    };

    explicit Programs(Kind kind)
        : m_path("PATH", QFile::encodeName(m_folder.path()))
        , m_clipboard("BRIMTILE_TEST_CLIPBOARD", QFile::encodeName(clipboardFile()))
    {
        become(kind);
    }

    void become(Kind kind)
    {
        QFile::remove(m_folder.filePath(QStringLiteral("wl-copy")));
        QFile::remove(m_folder.filePath(QStringLiteral("wl-paste")));
        switch (kind) {
        case Kind::None:
            return;
        case Kind::Working:
            write("wl-copy", "echo \"$@\" > \"$BRIMTILE_TEST_CLIPBOARD.arguments\"\nexec /bin/cat > \"$BRIMTILE_TEST_CLIPBOARD\"\n");
            break;
        case Kind::ReadsOther:
            write("wl-copy", "exec /bin/cat > \"$BRIMTILE_TEST_CLIPBOARD\"\n");
            write("wl-paste", "printf 'outro texto'\n");
            return;
        case Kind::CopyHangs:
            write("wl-copy", "echo $$ > \"$BRIMTILE_TEST_CLIPBOARD.pid\"\nexec /bin/sleep 60\n");
            break;
        }
        write("wl-paste", "exec /bin/cat \"$BRIMTILE_TEST_CLIPBOARD\"\n");
    }

    QString clipboardFile() const { return m_folder.filePath(QStringLiteral("clipboard")); }
    QByteArray clipboard() const { return test::readFile(clipboardFile()); }
    QByteArray copierArguments() const { return test::readFile(clipboardFile() + QStringLiteral(".arguments")); }
    pid_t copierPid() const { return pid_t(test::readFile(clipboardFile() + QStringLiteral(".pid")).trimmed().toInt()); }

private:
    void write(const char *name, const QByteArray &body)
    {
        const QString path = m_folder.filePath(QString::fromLatin1(name));
        test::writeFile(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_folder;
    test::ScopedEnv m_path;
    test::ScopedEnv m_clipboard;
};

// The session's compositor, whichever kind, behind WAYLAND_DISPLAY.
class Session final {
public:
    explicit Session(Compositor kind)
    {
        switch (kind) {
        case Compositor::None:
            m_display.emplace("WAYLAND_DISPLAY", QFile::encodeName(m_nowhere.filePath(QStringLiteral("wayland-0"))));
            return;
        case Compositor::Silent:
        case Compositor::NotAccepting:
        case Compositor::HangsUp:
            m_silent = std::make_unique<test::SilentSocket>(
                kind == Compositor::Silent         ? test::SilentSocket::Takes::EveryConnection
                : kind == Compositor::NotAccepting ? test::SilentSocket::Takes::NoMoreConnections
                                                   : test::SilentSocket::Takes::EveryConnectionToCloseIt);
            m_display.emplace("WAYLAND_DISPLAY", QFile::encodeName(m_silent->path()));
            return;
        case Compositor::WithoutDataControl:
        case Compositor::WithDataControl:
            m_answering = std::make_unique<AnsweringCompositor>(kind == Compositor::WithDataControl);
            m_display.emplace("WAYLAND_DISPLAY", QFile::encodeName(m_answering->path()));
            return;
        }
    }
    bool isListening() const
    {
        return m_silent ? m_silent->isListening() : m_answering ? m_answering->isListening() : true;
    }
    int connections() const { return m_silent ? m_silent->accepted() : m_answering ? m_answering->accepted() : 0; }

private:
    QTemporaryDir m_nowhere;
    std::unique_ptr<test::SilentSocket> m_silent;
    std::unique_ptr<AnsweringCompositor> m_answering;
    std::optional<test::ScopedEnv> m_display;
};

// The session as the app makes it, from the environment the test has set up
// (the compositor's socket, the programs' PATH).
std::unique_ptr<DesktopSession> sessionOfThisProcess()
{
    return makeDesktopSession(Environment::inherited());
}

// One copy from the background: its outcome once answered, and after how long.
struct Tap {
    std::optional<Outcome> outcome;
    QElapsedTimer since;
    qint64 answeredAfter = -1;

    void ask(DataControlClipboard &clipboard, const QString &text)
    {
        since.start();
        clipboard.setTextFromBackground(text, [this](Outcome o) {
            outcome = o;
            answeredAfter = since.elapsed();
        });
    }
};

bool ended(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

const qint64 kAskLimit = DataControlClipboard::kAskLimit.count();
const qint64 kCopyLimit = DataControlClipboard::kCopyLimit.count();

struct CopyCase {
    const char *name;
    Compositor compositor;
    Programs::Kind programs;
    Outcome outcome;
    // What the log says of the compositor's answer, when it is a failure.
    const char *logged = nullptr;
};

const CopyCase kCopyCases[] = {
    {"noCompositor", Compositor::None, Programs::Kind::Working, Outcome::NotOnThisDesktop},
    {"silentCompositor", Compositor::Silent, Programs::Kind::Working, Outcome::Failed, "gave no answer within 2000 ms"},
    {"compositorNotAccepting", Compositor::NotAccepting, Programs::Kind::Working, Outcome::Failed,
     "gave no answer within 2000 ms"},
    {"compositorHangsUp", Compositor::HangsUp, Programs::Kind::Working, Outcome::Failed,
     "closed the connection before it answered"},
    {"compositorWithoutDataControl", Compositor::WithoutDataControl, Programs::Kind::Working, Outcome::NotOnThisDesktop},
    {"programsMissing", Compositor::WithDataControl, Programs::Kind::None, Outcome::MissingProgram},
    {"readBackDiffers", Compositor::WithDataControl, Programs::Kind::ReadsOther, Outcome::Failed},
    {"copied", Compositor::WithDataControl, Programs::Kind::Working, Outcome::Copied},
};

class DataControlCopy : public ::testing::TestWithParam<CopyCase> {};

// Two taps at once, then one more once the compositor has answered: each is
// answered with the case's outcome within the question's limit, and the
// compositor is asked once.
TEST_P(DataControlCopy, EveryTapIsAnsweredAndTheCompositorAskedOnce)
{
    const CopyCase &c = GetParam();
    Session session(c.compositor);
    ASSERT_TRUE(session.isListening());
    Programs programs(c.programs);
    const test::CategoryLog log("marlo.brimtile.clipboard");
    const auto desktop = sessionOfThisProcess();
    DataControlClipboard clipboard(*desktop);

    Tap first;
    Tap second;
    first.ask(clipboard, QStringLiteral("primeiro ✓"));
    second.ask(clipboard, QStringLiteral("segundo"));
    const auto bound = std::chrono::milliseconds(kAskLimit + 3000);
    ASSERT_TRUE(test::waitUntil([&] { return first.outcome && second.outcome; }, bound)) << "a tap was not answered";
    EXPECT_EQ(*first.outcome, c.outcome);
    EXPECT_EQ(*second.outcome, c.outcome);
    if (c.compositor == Compositor::Silent || c.compositor == Compositor::NotAccepting) {
        EXPECT_GE(first.answeredAfter, kAskLimit - 100) << "it did not wait for the compositor";
    }
    std::printf("%s: answered after %lld and %lld ms\n", c.name, static_cast<long long>(first.answeredAfter),
                static_cast<long long>(second.answeredAfter));

    Tap third;
    third.ask(clipboard, QStringLiteral("terceiro"));
    ASSERT_TRUE(test::waitUntil([&] { return third.outcome.has_value(); }, 3s));
    EXPECT_EQ(*third.outcome, c.outcome);
    EXPECT_LT(third.answeredAfter, 1500) << "the answer was kept";
    const bool reached = c.compositor != Compositor::None && c.compositor != Compositor::NotAccepting;
    EXPECT_EQ(session.connections(), reached ? 1 : 0);
    if (c.logged) {
        EXPECT_EQ(log.count(QString::fromLatin1(c.logged)), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(log.count(QStringLiteral("compositor")), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    if (c.outcome == Outcome::Copied) {
        // In the order asked; on standard input, never on the command line.
        EXPECT_EQ(programs.clipboard(), QByteArray("terceiro"));
        EXPECT_EQ(programs.copierArguments(), QByteArray("--type text/plain;charset=utf-8\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DataControlCopy, ::testing::ValuesIn(kCopyCases),
                         [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

TEST(DataControlClipboard, AHungCopyEndsAtItsLimitAndTheTapsAskedMeanwhileAnswerAtOnce)
{
    Session session(Compositor::WithDataControl);
    ASSERT_TRUE(session.isListening());
    Programs programs(Programs::Kind::CopyHangs);
    const auto desktop = sessionOfThisProcess();
    DataControlClipboard clipboard(*desktop);
    Tap first;
    Tap second;
    first.ask(clipboard, QStringLiteral("primeiro"));
    second.ask(clipboard, QStringLiteral("segundo"));
    ASSERT_TRUE(test::waitUntil([&] { return second.outcome.has_value(); }, std::chrono::milliseconds(kCopyLimit + 5000)));
    ASSERT_TRUE(first.outcome.has_value());
    EXPECT_EQ(*first.outcome, Outcome::Failed);
    EXPECT_EQ(*second.outcome, Outcome::Failed);
    EXPECT_GE(first.answeredAfter, kCopyLimit - 100);
    EXPECT_LT(second.answeredAfter - first.answeredAfter, 1000) << "the second waited on the hung program again";
    const pid_t copier = programs.copierPid();
    ASSERT_GT(copier, 0);
    EXPECT_TRUE(ended(copier)) << "the hung wl-copy is still running";

    // A tap asked after the hang tries again.
    programs.become(Programs::Kind::Working);
    Tap third;
    third.ask(clipboard, QStringLiteral("terceiro"));
    ASSERT_TRUE(test::waitUntil([&] { return third.outcome.has_value(); }, 5s));
    EXPECT_EQ(*third.outcome, Outcome::Copied);
    EXPECT_EQ(programs.clipboard(), QByteArray("terceiro"));
}

// What the clipboard is busy with when it goes.
struct EndCase {
    const char *name;
    Compositor compositor;
    Programs::Kind programs;
    qint64 boundMs;
};

const EndCase kEndCases[] = {
    // Waiting for the answer, or for a place in the compositor's queue.
    {"askingASilentCompositor", Compositor::Silent, Programs::Kind::Working, 1000},
    {"connectingToAFullQueue", Compositor::NotAccepting, Programs::Kind::Working, 1000},
    // A wl-copy that hangs is asked to end, and ends.
    {"runningAHungCopy", Compositor::WithDataControl, Programs::Kind::CopyHangs, 2000},
};

class DataControlEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DataControlEnd, TheClipboardGoesAtOnce)
{
    const EndCase &c = GetParam();
    Session session(c.compositor);
    ASSERT_TRUE(session.isListening());
    Programs programs(c.programs);
    const auto desktop = sessionOfThisProcess();
    auto clipboard = std::make_unique<DataControlClipboard>(*desktop);
    bool answered = false;
    clipboard->setTextFromBackground(QStringLiteral("texto"), [&answered](Outcome) { answered = true; });
    switch (c.compositor) {
    case Compositor::Silent:
        ASSERT_TRUE(test::waitUntil([&] { return session.connections() == 1; }));
        break;
    case Compositor::WithDataControl:
        ASSERT_TRUE(test::waitUntil([&] { return programs.copierPid() > 0; }));
        break;
    default:
        test::spin(300ms);
        break;
    }
    ASSERT_FALSE(answered) << "not busy";

    QElapsedTimer elapsed;
    elapsed.start();
    clipboard.reset();
    const qint64 took = elapsed.elapsed();
    std::printf("%s: gone after %lld ms\n", c.name, static_cast<long long>(took));
    EXPECT_LT(took, c.boundMs);
    if (c.programs == Programs::Kind::CopyHangs) {
        EXPECT_TRUE(ended(programs.copierPid())) << "the running wl-copy outlived the clipboard";
    }
    test::spin(200ms);
    EXPECT_FALSE(answered) << "answered for a clipboard that is gone";
}

INSTANTIATE_TEST_SUITE_P(Table, DataControlEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

} // namespace
