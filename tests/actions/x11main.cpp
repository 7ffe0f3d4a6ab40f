// The main of the X11 tests: starts a private Xvfb server (unless the
// tests are only being listed), points DISPLAY at it and runs the tests in
// a QApplication on the xcb platform. Without Xvfb BRIMTILE_NO_X11 says why,
// and the tests end through BRIMTILE_SKIP_WITHOUT_X11(): a skip, or a
// failure under the test command.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

namespace {

pid_t startXvfb(std::string *display, std::string *problem)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *problem = "Xvfb is not installed (Debian package xvfb)";
        return -1;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        *problem = "no pipe";
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        const QByteArray path = xvfb.toLocal8Bit();
        ::execl(path.constData(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                "640x480x24", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 15000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        *problem = "Xvfb did not start";
        return -1;
    }
    *display = ":" + number;
    return pid;
}

bool onlyListing(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    pid_t xvfb = -1;
    if (!onlyListing(argc, argv)) {
        std::string display, problem;
        xvfb = startXvfb(&display, &problem);
        if (xvfb > 0) {
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        } else {
            ::setenv("BRIMTILE_NO_X11", problem.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
    } else {
        ::setenv("BRIMTILE_NO_X11", "listing only", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (xvfb > 0) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    }
    return result;
}
