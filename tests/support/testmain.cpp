#include <gtest/gtest.h>

#ifdef BRIMTILE_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// NAME=value lines, one per line, made by the build for each test program.
extern const char *const brimtileTestEnvironment;

// Tests run inside a Qt application object so that timers, sockets and
// processes work. brimtile_test(... GUI) gives a QApplication instead.
int main(int argc, char **argv)
{
    for (const QByteArray &line : QByteArray(brimtileTestEnvironment).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray name = line.left(eq);
        if (name == "QT_QPA_PLATFORM" && !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            continue; // the caller's platform wins (xvfb-run, a developer's display)
        qputenv(name.constData(), line.mid(eq + 1));
    }
    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
