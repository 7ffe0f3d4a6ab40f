/*
 * Helpers with which tests wait, skip, capture log messages and prepare files or a full file
 * system. waitUntil() and spin() run the Qt event loop on the calling thread, while CategoryLog
 * puts itself in place of the process's Qt message handler. smallTmpfs() runs the current test
 * again in a child process and tells it through an environment variable where the mounted folder
 * is. Where that cannot be done it reports through CannotRunHere, which fails or skips as
 * everyTestMustRun() decides.
 */
#include "support/testsupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace brimtile::test {

bool everyTestMustRun()
{
    return qEnvironmentVariable("BRIMTILE_TESTS_MUST_RUN") == QLatin1String("1");
}

// An assignment binds looser than <<, so the whole streamed message is built before it gets here.
// It returns void, which lets the macro's return statement stand in functions that return nothing.
void CannotRunHere::operator=(const ::testing::Message &what) const
{
    // Reported where BRIMTILE_SKIP() stands, as GTEST_FAIL() or GTEST_SKIP() there would be.
    if (everyTestMustRun()) {
        GTEST_FAIL_AT(m_file, m_line) << "cannot run here: " << what
                                      << "\n(the test command runs every test and fails one that cannot run; "
                                         "this program run by hand skips it)";
    } else {
        GTEST_MESSAGE_AT_(m_file, m_line, "", ::testing::TestPartResult::kSkip) << what;
    }
}

QString testsDir()
{
    return QStringLiteral(BRIMTILE_TESTS_DIR);
}

bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        // Asked once more after the deadline, so that a condition met during the last round of
        // events or the sleep still counts.
        if (deadline.hasExpired())
            return pred();
        // The 20 ms bounds one round of events; the sleep after it keeps the loop from taking a
        // whole core when nothing is pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void spin(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

namespace {

// The log that catches messages now; one at a time.
std::atomic<CategoryLog *> s_categoryLog{nullptr};

} // namespace

CategoryLog::CategoryLog(const char *category)
    : m_category(category)
{
    s_categoryLog = this;
    m_previous = qInstallMessageHandler(&CategoryLog::handle);
}

CategoryLog::~CategoryLog()
{
    // The earlier handler is back before the pointer is cleared, so new messages already go there;
    // a call to handle() that finds no log drops its message.
    qInstallMessageHandler(m_previous);
    s_categoryLog = nullptr;
}

QStringList CategoryLog::lines() const
{
    // Messages may be logged from other threads, so the list is copied under the lock and the
    // caller reads its own copy.
    const QMutexLocker locker(&m_mutex);
    return m_lines;
}

int CategoryLog::count(const QString &text) const
{
    const QStringList all = lines();
    return int(std::count_if(all.begin(), all.end(), [&](const QString &line) { return line.contains(text); }));
}

void CategoryLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    CategoryLog *log = s_categoryLog;
    if (!log)
        return;
    // Compares the text of the category, not the pointer. Other categories are passed on without
    // taking the lock.
    if (!context.category || log->m_category != context.category) {
        if (log->m_previous)
            log->m_previous(type, context, message);
        return;
    }
    const char *kind = type == QtDebugMsg  ? "debug"
                       : type == QtInfoMsg ? "info"
                       : type == QtWarningMsg ? "warning"
                                              : "critical";
    const QMutexLocker locker(&log->m_mutex);
    log->m_lines.append(QString::fromLatin1(kind) + QStringLiteral(": ") + message);
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty file.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The first run starts unshare, which starts sh with the mount point as $0 and this program with
// its filter as "$@". With sizeKiB 1024 the mount option is size=1024k. exec puts the test program
// in the shell's place, so the exit code seen here is the test's own.
std::optional<QString> smallTmpfs(int sizeKiB)
{
    static const char *const kInside = "BRIMTILE_TEST_TMPFS";
    // Set only for the second run, which must stop here or it would start a third.
    if (!qEnvironmentVariableIsEmpty(kInside))
        return qEnvironmentVariable(kInside);

    // BRIMTILE_SKIP() returns, so it is called from a function of its own.
    const auto skip = [](const std::string &why) { BRIMTILE_SKIP() << why; };
    if (::geteuid() != 0) {
        skip("needs root to mount a tmpfs in a private mount namespace (unshare --mount)");
        return std::nullopt;
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite.Name, the form that --gtest_filter takes, so that the second run holds this test
    // alone.
    const QString name = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(test->name());
    QTemporaryDir mountPoint;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kInside), mountPoint.path());
    run.setProcessEnvironment(env);
    // Merged, because the complaints of mount and unshare come on standard error and are searched
    // for in the output below.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The mount lives and dies with the namespace of the second run.
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
               QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs -o size=%1k brimtile-test \"$0\" && exec \"$@\"").arg(sizeKiB),
               mountPoint.path(), QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    if (!run.waitForStarted(5000)) {
        skip("cannot run unshare: " + run.errorString().toStdString());
        return std::nullopt;
    }
    if (!run.waitForFinished(150'000)) {
        run.kill();
        run.waitForFinished(5000);
        ADD_FAILURE() << "the run inside the private tmpfs did not end in time:\n" << run.readAll().toStdString();
        return std::nullopt;
    }
    const QByteArray output = run.readAll();
    if (output.contains("mount: ") || output.contains("unshare: ")) {
        skip("cannot mount a tmpfs in a private mount namespace here:\n" + output.toStdString());
        return std::nullopt;
    }
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: a skipped test, or a filter that matches nothing, also ends
    // with 0.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.") && !output.contains("[  SKIPPED ]"))
        << "the run inside the private tmpfs did not pass:\n" << output.toStdString();
    return std::nullopt;
}

QString fillFileSystem(const QString &folder)
{
    const QString path = folder + QStringLiteral("/filler");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << "cannot create " << path.toStdString();
    if (fd < 0)
        return path;
    const QByteArray block(4096, 'f');
    int error = 0;
    for (;;) {
        // Whole blocks first, then single bytes into what is left.
        if (::write(fd, block.constData(), size_t(block.size())) >= 0)
            continue;
        if (errno == EINTR)
            continue;
        // Kept before the single-byte writes, which overwrite errno. A file system with less than
        // a block left can still take some bytes, so these go on until one fails.
        error = errno;
        while (::write(fd, "f", 1) == 1) {
        }
        break;
    }
    ::fsync(fd);
    ::close(fd);
    EXPECT_EQ(error, ENOSPC) << "filling " << folder.toStdString() << " ended on another error";
    return path;
}

} // namespace brimtile::test
