#include "platform/linux/datacontrolclipboard.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wayland-client.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThreadPool>

#include "base/childprocess.h"
#include "base/offmainthread.h"
#include "platform/desktopsession.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcDataControl, "marlo.brimtile.clipboard")

namespace {

const QString kTextType = QStringLiteral("text/plain;charset=utf-8");

// What the compositor has said so far.
struct Answer {
    bool offered = false;
    bool complete = false; // every global is listed
};

void noteGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zwlr_data_control_manager_v1") == 0)
        static_cast<Answer *>(data)->offered = true;
}

void noteGlobalRemoved(void *, wl_registry *, uint32_t) {}

const wl_registry_listener kRegistryListener = {noteGlobal, noteGlobalRemoved};

// The compositor handles requests in order: once it answers the sync that
// follows the registry request, it has listed every global.
void noteSynced(void *data, wl_callback *, uint32_t)
{
    static_cast<Answer *>(data)->complete = true;
}

const wl_callback_listener kSyncListener = {noteSynced};

// Waits up to 50 ms, less when the deadline comes first; false once the
// deadline has passed or stopFd has turned readable.
bool pauseBriefly(const QDeadlineTimer &deadline, int stopFd)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return false;
    pollfd stop{stopFd, POLLIN, 0};
    return ::poll(&stop, 1, int(qMin<qint64>(50, left))) <= 0 || stop.revents == 0;
}

// A connection to the compositor listening on socket, made within the
// deadline: a compositor that no longer accepts, whose queue of connections
// is full, would hold a plain connect() forever. Nothing when there is none.
// libwayland reads the process's environment as it takes the socket up
// (WAYLAND_DEBUG): that runs inside session's readProcessEnvironment().
wl_display *connectWithin(const QString &socket, const QDeadlineTimer &deadline, int stopFd,
                          const DesktopSession &session, bool *timedOut)
{
    if (socket.isEmpty())
        return nullptr;
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return nullptr;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        // Its queue is full: try again shortly, as long as there is time.
        if (error == EAGAIN && pauseBriefly(deadline, stopFd))
            continue;
        *timedOut = error == EAGAIN;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    wl_display *display = nullptr;
    // It owns the socket, also when it fails.
    session.readProcessEnvironment([&] { display = wl_display_connect_to_fd(fd); });
    return display;
}

// How reading the compositor's answer ended.
enum class Read {
    Complete,
    TimedOut, // the deadline passed (or stopFd turned readable) first
    Broken,   // the compositor closed the connection, or it failed
};

// Sends the queued requests and reads the compositor's events until answer is
// complete, the deadline passes, stopFd turns readable or the connection
// breaks. Never waits on the compositor without a limit.
Read readUntilComplete(wl_display *display, const Answer &answer, QDeadlineTimer deadline, int stopFd)
{
    const int fd = wl_display_get_fd(display);
    while (!answer.complete) {
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return Read::Broken;
            continue;
        }
        short events = POLLIN;
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                return Read::Broken;
            }
            events |= POLLOUT; // the socket is full: wait until it takes more
        }
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const qint64 left = deadline.remainingTime();
        const int ready = left > 0 ? ::poll(fds, 2, int(left)) : 0;
        if (ready < 0 && errno == EINTR) {
            wl_display_cancel_read(display);
            continue;
        }
        if (ready <= 0 || fds[1].revents != 0) {
            wl_display_cancel_read(display);
            return Read::TimedOut;
        }
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
            wl_display_cancel_read(display); // only room to write
            continue;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return Read::Broken;
    }
    return Read::Complete;
}

// Runs wl-copy and then wl-paste for one copy within kCopyLimit in all;
// timedOut tells whether a program was still running at the limit.
// The programs are found along environment's PATH and run with it.
Clipboard::Outcome copyAndReadBack(const QByteArray &utf8, const Environment &environment,
                                   const std::atomic<bool> &quitting, bool *timedOut)
{
    const auto copier = environment.findProgram(QStringLiteral("wl-copy"));
    const auto paster = environment.findProgram(QStringLiteral("wl-paste"));
    if (!copier || !paster)
        return Clipboard::Outcome::MissingProgram;
    const QDeadlineTimer deadline(DataControlClipboard::kCopyLimit);
    const auto run = [&](const QString &program, const QStringList &arguments, ChildRun::Options options) {
        options.timeout = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        options.cancelled = &quitting;
        const ChildRun result = ChildRun::run(program, arguments, environment, options);
        switch (result.status) {
        case ChildRun::Status::Exited:
            if (result.exitCode != 0)
                qCWarning(lcDataControl).noquote() << program << "failed with status" << result.exitCode;
            break;
        case ChildRun::Status::FailedToStart:
            qCWarning(lcDataControl).noquote() << program << "could not be started";
            break;
        case ChildRun::Status::TimedOut:
            *timedOut = true;
            qCWarning(lcDataControl).noquote() << program << "did not end in time";
            break;
        case ChildRun::Status::Signalled:
            qCWarning(lcDataControl).noquote() << program << "was ended by a signal";
            break;
        case ChildRun::Status::TooMuchOutput: // more than was copied: told below
        case ChildRun::Status::Cancelled:     // the app is going
            break;
        }
        return result;
    };

    // wl-copy leaves its server behind on purpose: it holds the text.
    ChildRun::Options copying;
    copying.input = utf8;
    copying.keepLeftBehind = true;
    if (!run(*copier, {QStringLiteral("--type"), kTextType}, copying).succeeded())
        return Clipboard::Outcome::Failed;
    ChildRun::Options reading;
    reading.maxOutput = utf8.size();
    const ChildRun readBack = run(*paster, {QStringLiteral("--no-newline"), QStringLiteral("--type"), kTextType}, reading);
    if (!readBack.succeeded() || readBack.output != utf8) {
        if (readBack.status == ChildRun::Status::TooMuchOutput || readBack.succeeded())
            qCWarning(lcDataControl) << "the clipboard did not hold the copied text afterwards";
        return Clipboard::Outcome::Failed;
    }
    return Clipboard::Outcome::Copied;
}

} // namespace

// What the copies on the worker share with the object, and outlive it with.
struct DataControlClipboard::Shared {
    explicit Shared(Environment environment)
        : environment(std::move(environment))
    {
    }

    const Environment environment;
    std::atomic<bool> quitting{false};
    // Copies are numbered in the order asked; those up to failThrough were
    // asked while a program hung, and fail without waiting on it again.
    std::atomic<quint64> asked{0};
    std::atomic<quint64> failThrough{0};
};

DataControlClipboard::DataControlClipboard(const DesktopSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_socket(session.waylandDisplaySocket())
    , m_worker(std::make_unique<QThreadPool>())
    , m_shared(std::make_shared<Shared>(session.childEnvironment()))
    , m_stopAsking(::eventfd(0, EFD_CLOEXEC))
{
    // One copy at a time, in the order asked: the last tap's text stays.
    m_worker->setMaxThreadCount(1);
}

DataControlClipboard::~DataControlClipboard()
{
    // A question still waiting on the compositor is abandoned at once.
    if (m_asker.joinable()) {
        ::eventfd_write(m_stopAsking, 1);
        m_asker.join();
    }
    // Copies that have not started are dropped; a program still running is
    // ended (within a second, should it not heed the polite request).
    m_shared->quitting = true;
    m_worker->clear();
    m_worker->waitForDone();
    if (m_stopAsking >= 0)
        ::close(m_stopAsking);
}

bool DataControlClipboard::setText(const QString &text)
{
    return m_focused.setText(text);
}

void DataControlClipboard::setTextFromBackground(const QString &text, Done done)
{
    if (m_offer) {
        switch (*m_offer) {
        case Offer::Offered:
            copy(text.toUtf8(), std::move(done));
            return;
        case Offer::NotOffered:
            done(Outcome::NotOnThisDesktop);
            return;
        case Offer::NoAnswer:
        case Offer::ConnectionLost:
            done(Outcome::Failed);
            return;
        }
    }
    m_waiting.push_back({text, std::move(done)});
    if (m_asked)
        return;
    m_asked = true;
    if (m_stopAsking < 0) {
        answered(Offer::NoAnswer);
        return;
    }
    // The thread touches nothing of this object but the queued call, which
    // Qt drops should the object be gone; the destructor waits for the thread.
    m_asker = std::thread([this, &session = m_session, socket = m_socket, stop = m_stopAsking] {
        const Offer offer = ask(socket, kAskLimit, stop, session);
        QMetaObject::invokeMethod(this, [this, offer] { answered(offer); }, Qt::QueuedConnection);
    });
}

void DataControlClipboard::answered(Offer offer)
{
    if (m_asker.joinable())
        m_asker.join();
    m_offer = offer;
    switch (offer) {
    case Offer::Offered:
        qCInfo(lcDataControl) << "the Wayland compositor offers data-control";
        break;
    case Offer::NotOffered:
        qCInfo(lcDataControl) << "the Wayland compositor offers no data-control: no copies from the background";
        break;
    case Offer::NoAnswer:
        qCWarning(lcDataControl).noquote()
            << QStringLiteral("the Wayland compositor gave no answer within %1 ms: copies from the background fail "
                              "in this run")
                   .arg(kAskLimit.count());
        break;
    case Offer::ConnectionLost:
        qCWarning(lcDataControl)
            << "the Wayland compositor closed the connection before it answered: copies from the background fail "
               "in this run";
        break;
    }
    for (Waiting &waiting : std::exchange(m_waiting, {}))
        setTextFromBackground(waiting.text, std::move(waiting.done));
}

void DataControlClipboard::copy(QByteArray utf8, Done done)
{
    const quint64 number = ++m_shared->asked;
    runOffMainThread(
        *m_worker, this,
        [shared = m_shared, number, utf8 = std::move(utf8)] {
            if (number <= shared->failThrough)
                return Outcome::Failed;
            bool timedOut = false;
            const Outcome outcome = copyAndReadBack(utf8, shared->environment, shared->quitting, &timedOut);
            if (timedOut)
                shared->failThrough = shared->asked.load();
            return outcome;
        },
        std::move(done));
}

DataControlClipboard::Offer DataControlClipboard::ask(const QString &socket, std::chrono::milliseconds limit,
                                                     int stopFd, const DesktopSession &session)
{
    const QDeadlineTimer deadline(limit);
    bool timedOut = false;
    wl_display *display = connectWithin(socket, deadline, stopFd, session, &timedOut);
    if (!display)
        return timedOut ? Offer::NoAnswer : Offer::NotOffered;
    Answer answer;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &answer);
    wl_callback *sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &kSyncListener, &answer);
    const Read read = readUntilComplete(display, answer, deadline, stopFd);
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    switch (read) {
    case Read::Complete:
        break;
    case Read::TimedOut:
        return Offer::NoAnswer;
    case Read::Broken:
        return Offer::ConnectionLost;
    }
    return answer.offered ? Offer::Offered : Offer::NotOffered;
}

} // namespace brimtile
