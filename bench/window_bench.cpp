// Main window costs, measured on the real window: time from show() to the
// first frame (the first show makes the QML engine and the window), a
// second show of the hidden window, page switches to the next frame, and
// resident memory before, with and after the window.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include "claude/claudecodesetup.h"
#include "measure.h"
#include "mainwindow.h"
#include "windowmodel.h"
#include "base/clock.h"
#include "platform/fake/fakeuserdefaults.h"
#include "pairing/pairing.h"

Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

using namespace brimtile;

namespace {

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Runs change, then waits for the window's next frame; returns the ms taken.
template<typename Change>
double untilFrame(QQuickWindow *window, Change change)
{
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    QElapsedTimer timer;
    timer.start();
    change();
    if (frames.isEmpty())
        frames.wait(5000);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SystemClock clock;
    Pairing pairing(std::nullopt, clock);
    FakeUserDefaults defaults;
    WindowModel model(defaults, [] { return ClaudeCodeSetup(QStringLiteral("/nonexistent-home"), std::nullopt); });
    MainWindow window(model, pairing, defaults, {QStringLiteral(BRIMTILE_ICON_FOLDER), false});

    const double before = residentMegabytes();
    QSignalSpy shown(&window, &MainWindow::shownFrame);
    window.show();
    if (!shown.wait(10000)) {
        std::printf("the main window drew no frame\n");
        return 1;
    }
    const qint64 firstShow = shown.first().first().toLongLong();
    const double open = residentMegabytes();
    std::printf("%-44s %9lld ms   target < %7d ms   %s\n", "first show to first frame (makes the window)",
                static_cast<long long>(firstShow), 300, firstShow < 300 ? "ok" : "SLOW");

    window.window()->hide();
    QCoreApplication::processEvents();
    const double shownAgain = untilFrame(window.window(), [&] { window.show(); });
    std::printf("%-44s %9.1f ms\n", "show of the hidden window to first frame", shownAgain);

    // Page switches, through every section in turn; the median over rounds.
    std::vector<double> switches;
    for (int round = 0; round < 5; ++round) {
        for (const WindowSection section : kAllWindowSections) {
            if (section == model.section())
                continue;
            switches.push_back(untilFrame(window.window(), [&] { model.setSection(section); }));
        }
    }
    std::sort(switches.begin(), switches.end());
    const double median = switches[switches.size() / 2];
    std::printf("%-44s median %6.1f ms   max %6.1f ms   target < %5d ms   %s\n", "page switch to next frame", median,
                switches.back(), 50, median < 50 ? "ok" : "SLOW");

    window.window()->hide();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const double closed = residentMegabytes();
    std::printf("resident memory: %.1f MB before the window, %.1f MB with it open, %.1f MB after closing it\n",
                before, open, closed);
    return 0;
}
