// Main window costs, measured on the real window over a deck server with
// fake desktop backends (the page models the app makes):
// - the first frame of the main window in a fresh process, beside the first
//   frame of a bare Qt Quick window of the same size with a few controls,
//   also in a fresh process and with the scene graph the app's windows use:
//   the floor of this machine. Each is measured in
//   a child run of this program (window_bench --first main|floor), in turns,
//   and the medians are compared;
// - a second show of the hidden window and page switches, to the next frame;
// - resident memory before the window, with it open, hidden, and after the
//   hidden window was dropped.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include "mainwindow.h"
#include "pages/pagesdeck.h"
#include "pages/pagestesting.h"
#include "windowengine.h"

Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

using namespace brimtile;

namespace {

constexpr int kColdRounds = 5;
constexpr double kFloorRatioTarget = 1.5;

// Resident memory of this process, in MB: all of it, and its anonymous
// part (heap and other private memory; the rest is mapped from files, such
// as libraries).
struct Resident {
    double total = 0;
    double anonymous = 0;
};

Resident resident()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    Resident figures;
    while (std::getline(rollup, line)) {
        if (line.rfind("Rss:", 0) == 0)
            figures.total = std::stod(line.substr(4)) / 1024.0;
        else if (line.rfind("Anonymous:", 0) == 0)
            figures.anonymous = std::stod(line.substr(10)) / 1024.0;
    }
    return figures;
}

std::string residentText(const Resident &figures)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.1f MB (%.1f anonymous, %.1f from files)", figures.total, figures.anonymous,
                  figures.total - figures.anonymous);
    return text;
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

// The floor: a plain window of the main window's size with a sidebar of
// labels, a title and a few controls, made with its own engine.
const char kFloorQml[] = R"(
import QtQuick
import QtQuick.Controls.Basic
Window {
    width: 980
    height: 700
    color: "#f7f7f8"
    Rectangle {
        width: 216
        height: parent.height
        color: "#ececee"
        Column {
            x: 12
            y: 48
            spacing: 10
            Repeater { model: 10; Label { text: "Página " + (index + 1); font.pixelSize: 13 } }
        }
    }
    Column {
        x: 244
        y: 48
        spacing: 12
        Label { text: "Geral"; font.pixelSize: 26; font.bold: true }
        Label { text: "O Brimtile neste computador."; font.pixelSize: 13 }
        Repeater { model: 6; Button { text: "Botão " + (index + 1) } }
        Switch { text: "Manter acordado" }
        TextField { placeholderText: "Nome" }
    }
}
)";

// One first frame in this process: "floor", "main", or "page" (the main
// window's first frame with its page built); the ms from the request to show
// to that frame, or a negative number.
double firstFrame(const char *what)
{
    if (std::strcmp(what, "floor") == 0) {
        QElapsedTimer timer;
        timer.start();
        WindowEngine::chooseSceneGraph();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kFloorQml, QUrl(QStringLiteral("floor.qml")));
        auto *window = qobject_cast<QQuickWindow *>(component.create());
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return -1;
        }
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->show();
        if (frames.isEmpty() && !frames.wait(10000))
            return -1;
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        delete window;
        return ms;
    }
    test::PagesDeck deck;
    test::PagesModels models(deck);
    MainWindow window(models.window, deck.core->pairing(), models.defaults,
                      {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), &models.pages});
    QSignalSpy shown(&window, &MainWindow::shownFrame);
    QElapsedTimer timer;
    timer.start();
    window.show();
    if (shown.isEmpty() && !shown.wait(10000))
        return -1;
    if (std::strcmp(what, "main") == 0)
        return shown.first().first().toDouble();
    // "page": until the first frame drawn with the page built (it is built
    // after the first frame, and comes in at opacity 0).
    if (!test::shownPageView(window.window(), 10000))
        return -1;
    QSignalSpy frames(window.window(), &QQuickWindow::frameSwapped);
    window.window()->update();
    if (!frames.wait(10000))
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs this program for one cold first frame of what; the ms, or negative.
double coldFirstFrame(const char *what)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first"), QString::fromLatin1(what)});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0) {
        const double ms = firstFrame(argv[2]);
        if (ms < 0)
            return 1;
        std::printf("%.1f\n", ms);
        return 0;
    }

    // Cold first frames, the floor and the main window in turns.
    std::vector<double> floors, mains, pages;
    for (int round = 0; round < kColdRounds; ++round) {
        floors.push_back(coldFirstFrame("floor"));
        mains.push_back(coldFirstFrame("main"));
        pages.push_back(coldFirstFrame("page"));
    }
    const auto failed = [](const std::vector<double> &values) {
        return std::any_of(values.begin(), values.end(), [](double ms) { return ms < 0; });
    };
    if (failed(floors) || failed(mains) || failed(pages)) {
        std::printf("a window drew no first frame\n");
        return 1;
    }
    const double floor = median(floors);
    const double main = median(mains);
    const double ratio = main / floor;
    std::printf("%-44s median %7.1f ms (of %d fresh processes)\n", "floor: a bare window's first frame", floor,
                kColdRounds);
    std::printf("%-44s median %7.1f ms   %.2f x the floor   target < %.1f x   %s\n",
                "main window: show to first frame", main, ratio, kFloorRatioTarget,
                ratio < kFloorRatioTarget ? "ok" : "SLOW");
    std::printf("%-44s median %7.1f ms   %.2f x the floor\n", "main window: show to a frame with its page",
                median(pages), median(pages) / floor);

    // The rest in this process, on a warm machine.
    test::PagesDeck deck;
    test::PagesModels models(deck);
    MainWindow window(models.window, deck.core->pairing(), models.defaults,
                      {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), &models.pages,
                       &deck.clock});
    const Resident before = resident();
    QSignalSpy shown(&window, &MainWindow::shownFrame);
    window.show();
    if (shown.isEmpty() && !shown.wait(10000)) {
        std::printf("the main window drew no frame\n");
        return 1;
    }
    const Resident open = resident();

    window.window()->hide();
    QCoreApplication::processEvents();
    const double shownAgain = untilFrame(window.window(), [&] { window.show(); });
    std::printf("%-44s %9.1f ms\n", "show of the hidden window to first frame", shownAgain);

    // Page switches, through every section in turn; the median over rounds.
    std::vector<double> switches;
    for (int round = 0; round < 5; ++round) {
        for (const WindowSection section : kAllWindowSections) {
            if (section == models.window.section())
                continue;
            switches.push_back(untilFrame(window.window(), [&] { models.window.setSection(section); }));
        }
    }
    std::sort(switches.begin(), switches.end());
    std::printf("%-44s median %6.1f ms   max %6.1f ms   target < %5d ms   %s\n", "page switch to next frame",
                median(switches), switches.back(), 50, median(switches) < 50 ? "ok" : "SLOW");

    window.window()->hide();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const Resident hidden = resident();
    deck.clock.advance(MainWindow::kReleaseDelay);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const Resident dropped = resident();
    std::printf("resident memory:\n  before the window       %s\n  with it open           %s\n"
                "  hidden                 %s\n  once it was dropped    %s%s\n",
                residentText(before).c_str(), residentText(open).c_str(), residentText(hidden).c_str(),
                residentText(dropped).c_str(), window.isMade() ? " (NOT dropped)" : "");
    return 0;
}
