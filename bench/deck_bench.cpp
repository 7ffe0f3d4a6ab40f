// Prints how long deck visibility takes, one figure per line:
//   name  median  p99  target
// compute() and refresh() run after every stats reading (every 2 s while a
// deck listens) on the main thread, so they must stay well under a frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "measure.h"
#include "actions/actionstore.h"
#include "base/iconcatalog.h"
#include "base/resources.h"
#include "base/translations.h"
#include "platform/filebookmark.h"
#include "actions/monitorinput.h"
#include "feeds/feedstore.h"
#include "feeds/systemmonitor.h"
#include "platform/fake/fakeclock.h"
#include "platform/linux/i2cddcdisplays.h"
#include "platform/networklink.h"
#include "platform/systemreaders.h"
#include "deck/deckvisibility.h"

using namespace brimtile;
using bench::measure;

namespace {

// The built-in actions plus a dozen of the user's own whose tests run on
// every computation: apps, files and monitor inputs.
QList<Action> manyActions(const QString &folder)
{
    // Four rounds of three add twelve actions to the built-in ones. The label printed in run()
    // says 27, so it has to follow a change to this count or to the defaults.
    QList<Action> list = ActionStore::portugueseDefaults();
    for (int i = 0; i < 4; ++i) {
        list.append(Action{QStringLiteral("app%1").arg(i), QStringLiteral("App"), Action::Icon::withGlyph(QStringLiteral("apps")),
                           QStringLiteral("blue"), Action::Kind::openApp(QStringLiteral("org.example.App%1").arg(i))});
        // When make() yields no bookmark, empty bytes take its place, so the list keeps its length
        // whatever happens to the files.
        list.append(Action{QStringLiteral("file%1").arg(i), QStringLiteral("File"),
                           Action::Icon::withGlyph(QStringLiteral("description")), QStringLiteral("blue"),
                           Action::Kind::openFile(FileBookmark::make(folder + QStringLiteral("/f%1.txt").arg(i)).value_or(QByteArray()),
                                                  QStringLiteral("f"))});
        list.append(Action{QStringLiteral("input%1").arg(i), QStringLiteral("Input"),
                           Action::Icon::withGlyph(QStringLiteral("monitor")), QStringLiteral("teal"),
                           Action::Kind::monitorInput(15, 17)});
    }
    return list;
}

// Posts eight sources through apply(), the same way in as a real post. s % 3 spreads them over the
// groups: g0 gets sources 0, 3 and 6, g1 gets 1, 4 and 7, g2 gets 2 and 5. With twelve items each,
// that makes 96 items.
void fillFeeds(FeedStore &feeds)
{
    for (int s = 0; s < 8; ++s) {
        QByteArray body = "{\"source\":\"src" + QByteArray::number(s) + "\",\"group\":{\"id\":\"g" + QByteArray::number(s % 3)
                          + "\",\"title\":\"G\"},\"activity\":{\"id\":\"a\",\"state\":\"working\",\"ttl\":60},\"items\":[";
        for (int i = 0; i < 12; ++i) {
            // The comma goes before each item but the first. The QByteArray around the next
            // literal is needed because two plain C strings can't be joined with +.
            body += (i ? "," : "") + QByteArray("{\"id\":\"i") + QByteArray::number(i)
                    + "\",\"kind\":\"percent\",\"label\":\"x\",\"value\":5,\"compare\":true}";
        }
        body += "]}";
        feeds.apply(body);
    }
}

void run(const char *label, const QString &root)
{
    // Nothing in run() advances this clock, so time stands still for the feeds and conditions
    // across all rounds.
    FakeClock clock;
    QTemporaryDir files;
    DeckSettings settings(std::nullopt, clock);
    const TranslationTables translations(resourcesDir());
    ActionStore actions(std::nullopt, clock, manyActions(files.path()), QStringLiteral("pt-BR"),
                        ActionStore::bundledResources(IconCatalog::bundled(), translations));
    FeedStore feeds(std::nullopt, clock);
    fillFeeds(feeds);
    // The live tests over the readers of a file-system root, as the app
    // wires them.
    const auto readers = makeSystemReaders(root);
    const SystemMonitor monitor(*readers, clock);
    // With root "/" the paths start with two slashes, as in "//sys/class/drm", which Linux
    // resolves like a single one.
    const MonitorInput monitorInput(std::make_shared<I2cDdcDisplays>(root + QStringLiteral("/sys/class/drm"),
                                                                     root + QStringLiteral("/dev")));
    const auto network = makeNetworkLink(root);
    DeckVisibility visibility(settings, actions, feeds, DeckConditions::live(clock, monitor, monitorInput, *network));
    // The settings go into the visibility's constructor, so its lookup can only be handed back to
    // them once both exist.
    settings.setActionKind(visibility.actionKindLookup());
    // Done once outside the timings, so that "nothing changed" already holds when refresh() is
    // measured.
    visibility.refresh();
    std::printf("-- %s\n", label);
    // The target is in microseconds: 2000 is 2 ms, against about 16.7 ms for a frame at 60 Hz. For
    // 2000 rounds measure() first makes 50 untimed calls.
    measure("compute(), 27 actions, 8 sources, 3 groups", 2000, 2000, [&] { visibility.compute(); });
    measure("refresh(), nothing changed", 2000, 2000, [&] { visibility.refresh(); });
    measure("widgetOptions()", 1000, 2000, [&] { visibility.widgetOptions(); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first run depends on the hardware at hand; the second reads a fixed tree, so its figures
    // compare better between runs.
    run("this machine", QStringLiteral("/"));
    run("fixture laptop on battery", QStringLiteral(BRIMTILE_DECK_FIXTURES "/laptop-on-battery"));
    return 0;
}
