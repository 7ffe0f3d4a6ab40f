// Where the app shows itself, over a panel's status item and an X11 system
// tray that the tests start and stop: the panel's item wins, Qt's icon goes
// to the X11 tray only while no panel's watcher runs, nothing changes while
// the desktop is still being asked, and a login start waits a few seconds
// for any kind of panel before it asks for the main window.

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fakeclock.h"
#include "platform/fake/fakestatusitem.h"
#include "platform/fake/fakesystemtray.h"
#include "shell/trayplacement.h"

using namespace brimtile;
using namespace std::chrono_literals;
using Place = TrayPlacement::Place;

namespace {

// Runs TrayPlacement through a table of desktop histories, on fakes and a clock that moves only
// when a step advances it. Each scenario gets a fresh Desktop, and its steps act on that one
// object in order, so fake states and elapsed time carry over from step to step. After a step the
// test compares the current place and, for a login start, the decisions signalled so far; at the
// end it compares the told places with the changes seen between steps. The placement is the last
// member because members are built in order: the fakes must exist before they are passed to it.
struct Desktop {
    FakeClock clock;
    FakeStatusItem panelItem;
    FakeSystemTray x11Tray;
    TrayPlacement placement{panelItem, x11Tray, clock};

    // The panel's side: no watcher, a watcher being asked, one whose panel
    // does not show the item, one whose panel shows it.
    void noWatcher() { panelItem.setState({false, false, false}); }
    // The first flag is set only while the question is open, the second whenever there is a
    // watcher, the third only once its panel shows the item.
    void watcherAsked() { panelItem.setState({true, true, false}); }
    void watcherWithoutPanel() { panelItem.setState({false, true, false}); }
    void panelShowsItem() { panelItem.setState({false, true, true}); }
};

// What a login start has decided so far.
enum class Login {
    // No decision signalled yet; the other two values stand for exactly one signal, carrying false
    // for NoWindow and true for Window.
    Waiting,
    NoWindow,
    Window,
};

// The act runs first; place and login are what must hold once it has returned.
struct Step {
    const char *what;
    std::function<void(Desktop &)> act;
    Place place;
    // A row that leaves this out claims that nothing is decided yet, so rows after a decision must
    // repeat it. Ignored when the scenario is no login start.
    Login login = Login::Waiting; // for a login start
};

// The name also becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct Scenario {
    const char *name;
    bool loginStart;
    std::vector<Step> steps;
};

// GoogleTest finds this by the argument's namespace; without it a failure would print the scenario
// as raw bytes.
void PrintTo(const Scenario &scenario, std::ostream *out)
{
    *out << scenario.name;
}

class TrayPlacementScenario : public testing::TestWithParam<Scenario> {};

} // namespace

// Each step's place holds after it; the placement tells each change of
// place once (its log line says where the way in is), and a login start
// decides once.
TEST_P(TrayPlacementScenario, PlacesTheIconAndDecidesALoginStart)
{
    const Scenario &scenario = GetParam();
    Desktop desktop;
    std::vector<Place> told;
    std::vector<bool> decided;
    // Connected before startAtLogin and the first step, so no signal from either is missed.
    QObject::connect(&desktop.placement, &TrayPlacement::placeChanged, [&](Place place) { told.push_back(place); });
    QObject::connect(&desktop.placement, &TrayPlacement::loginStartDecided,
                     [&](bool showWindow) { decided.push_back(showWindow); });
    // The login wait counts from here, before any step moves the clock.
    if (scenario.loginStart)
        desktop.placement.startAtLogin();

    std::vector<Place> changes;
    // A scenario that stays Undecided at first therefore expects no signal for it.
    Place last = Place::Undecided;
    for (const Step &step : scenario.steps) {
        SCOPED_TRACE(step.what);
        // No event loop is run here between acting and checking, so the placement must have
        // reacted by the time the act returns.
        step.act(desktop);
        EXPECT_EQ(desktop.placement.place(), step.place);
        EXPECT_EQ(desktop.placement.showsIcon(), step.place == Place::PanelItem || step.place == Place::X11Tray);
        // Only the place at a step's end counts. An act with two calls must not pass through a
        // further place on its way, or told would hold an entry that changes lacks.
        if (step.place != last)
            changes.push_back(step.place);
        last = step.place;
        if (scenario.loginStart) {
            // The whole list is compared, so a second decision fails the test just as a wrong one
            // does.
            const std::vector<bool> expected = step.login == Login::Waiting ? std::vector<bool>{}
                                                                            : std::vector<bool>{step.login == Login::Window};
            EXPECT_EQ(decided, expected);
        }
    }
    EXPECT_EQ(told, changes);
    if (!scenario.loginStart) {
        EXPECT_TRUE(decided.empty());
    }
}

const Scenario scenarios[] = {
    {"anX11TrayThatStartsAfterTheApp",
     true,
     {
         {"no watcher, no tray", [](Desktop &d) {
             // Both answers are needed before the place leaves Undecided for None. The tray that
             // starts at 1 s then decides the login start at once, and its going later does not
             // reopen that decision.
             d.noWatcher();
             d.x11Tray.answer(false);
         }, Place::None},
         {"a second later", [](Desktop &d) { d.clock.advance(1s); }, Place::None},
         {"the tray starts", [](Desktop &d) { d.x11Tray.answer(true); }, Place::X11Tray, Login::NoWindow},
         {"it goes", [](Desktop &d) { d.x11Tray.answer(false); }, Place::None, Login::NoWindow},
         {"it comes back", [](Desktop &d) { d.x11Tray.answer(true); }, Place::X11Tray, Login::NoWindow},
     }},
    {"aPanelThatOwnsItsWatcherStartsASecondLate",
     true,
     {
         {"no watcher, no tray", [](Desktop &d) {
             d.noWatcher();
             d.x11Tray.answer(false);
         }, Place::None},
         {"a second later", [](Desktop &d) { d.clock.advance(1s); }, Place::None},
         {"the panel's watcher comes and is asked", [](Desktop &d) { d.watcherAsked(); }, Place::None},
         {"its panel shows the item", [](Desktop &d) { d.panelShowsItem(); }, Place::PanelItem, Login::NoWindow},
     }},
    {"aWatcherAndItsPanelThatComeLate",
     true,
     {
         {"asking at start", [](Desktop &d) { d.x11Tray.answer(false); }, Place::Undecided},
         {"no watcher", [](Desktop &d) { d.noWatcher(); }, Place::None},
         {"1.5 s later a watcher with a panel", [](Desktop &d) {
             // The clock moves before the watcher comes, so kLoginWait must be longer than 1.5 s;
             // otherwise the start would already have decided for the window.
             d.clock.advance(1500ms);
             d.watcherAsked();
         },
          Place::None},
         {"which shows the item", [](Desktop &d) { d.panelShowsItem(); }, Place::PanelItem, Login::NoWindow},
         {"after the wait", [](Desktop &d) { d.clock.advance(5s); }, Place::PanelItem, Login::NoWindow},
     }},
    {"noPanelEver",
     true,
     {
         {"no watcher, no tray", [](Desktop &d) {
             // The next steps pin the wait's end to the millisecond: undecided at kLoginWait - 1
             // ms, decided at kLoginWait.
             d.noWatcher();
             d.x11Tray.answer(false);
         }, Place::None},
         {"just before the wait ends", [](Desktop &d) { d.clock.advance(TrayPlacement::kLoginWait - 1ms); },
          Place::None},
         {"the wait ends", [](Desktop &d) { d.clock.advance(1ms); }, Place::None, Login::Window},
         {"a panel that comes later still shows the item", [](Desktop &d) { d.panelShowsItem(); },
          Place::PanelItem, Login::Window},
     }},
    {"aWatcherWhosePanelNeverReadsTheItem",
     true,
     {
         {"no tray; the watcher holds the item and is asked",
          [](Desktop &d) {
              d.x11Tray.answer(false);
              d.watcherAsked();
          },
          Place::Undecided},
         {"past the wait, no panel read it yet", [](Desktop &d) { d.clock.advance(TrayPlacement::kLoginWait); },
          Place::Undecided},
         {"no panel read it in time",
          [](Desktop &d) {
              // kLoginWait is already over, so the answer needs no further clock time: the window
              // is decided within this step.
              d.clock.advance(2s);
              d.watcherWithoutPanel();
          },
          Place::None, Login::Window},
     }},
    {"aPanelThatReadsTheItemJustAfterTheWait",
     true,
     {
         {"no watcher, no tray",
          [](Desktop &d) {
              d.noWatcher();
              d.x11Tray.answer(false);
          },
          Place::None},
         {"a second later the watcher holds the item, unread",
          [](Desktop &d) {
              // The place stays None while the watcher is asked, yet the open question still holds
              // the login decision back past the wait. The decision thus cannot go by the place
              // alone.
              d.clock.advance(1s);
              d.watcherAsked();
          },
          Place::None},
         {"past the wait", [](Desktop &d) { d.clock.advance(2s); }, Place::None},
         {"its panel reads and shows it",
          [](Desktop &d) {
              // 1 s + 2 s + 400 ms puts this 3.4 s after the start, so kLongestLoginWait must be
              // longer than that.
              d.clock.advance(400ms);
              d.panelShowsItem();
          },
          Place::PanelItem, Login::NoWindow},
     }},
    {"theDesktopNeverAnswers",
     true,
     {
         {"the wait ends while both are asked", [](Desktop &d) { d.clock.advance(TrayPlacement::kLoginWait); },
          Place::Undecided},
         {"the longest wait ends",
          [](Desktop &d) { d.clock.advance(TrayPlacement::kLongestLoginWait - TrayPlacement::kLoginWait); },
          Place::Undecided, Login::Window},
     }},
    {"aLoginStartWhereTheIconIsThereAtOnce",
     true,
     {
         {"the panel shows the item", [](Desktop &d) { d.panelShowsItem(); }, Place::PanelItem, Login::NoWindow},
     }},
    {"thePanelsItemWinsOverTheX11Tray",
     false,
     {
         {"an X11 tray, no watcher", [](Desktop &d) {
             d.x11Tray.answer(true);
             // Until this answer the tray alone leaves the place Undecided, as a panel might still
             // take the item.
             d.noWatcher();
         }, Place::X11Tray},
         {"a watcher comes and is asked", [](Desktop &d) { d.watcherAsked(); }, Place::X11Tray},
         {"its panel shows the item", [](Desktop &d) { d.panelShowsItem(); }, Place::PanelItem},
         {"the watcher leaves: the X11 tray must stay a moment", [](Desktop &d) { d.noWatcher(); },
          Place::Undecided},
         {"it stayed", [](Desktop &d) { d.clock.advance(TrayPlacement::kHandOver); }, Place::X11Tray},
         {"the X11 tray goes", [](Desktop &d) { d.x11Tray.answer(false); }, Place::None},
     }},
    {"aPanelThatIsBothKindsOfTrayQuits",
     false,
     {
         {"both kinds; its panel shows the item",
          [](Desktop &d) {
              d.x11Tray.answer(true);
              d.panelShowsItem();
          },
          Place::PanelItem},
         {"its watcher leaves first", [](Desktop &d) { d.noWatcher(); }, Place::Undecided},
         {"its X11 tray a moment later",
          [](Desktop &d) {
              // Must stay shorter than kHandOver. Otherwise Qt's icon would go to the dying tray
              // first, and told would hold X11Tray between Undecided and None.
              d.clock.advance(15ms);
              d.x11Tray.answer(false);
          },
          Place::None},
         {"no icon of Qt's later either", [](Desktop &d) { d.clock.advance(1s); }, Place::None},
     }},
    {"aWatcherWithoutAPanelBesideAnX11Tray",
     false,
     {
         {"the tray comes first", [](Desktop &d) { d.x11Tray.answer(true); }, Place::Undecided},
         {"a watcher without a panel: no icon of Qt's beside it",
          [](Desktop &d) { d.watcherWithoutPanel(); }, Place::None},
         {"the watcher leaves", [](Desktop &d) { d.noWatcher(); }, Place::X11Tray},
         {"one without a panel comes back: Qt's icon stays",
          [](Desktop &d) {
             d.watcherAsked();
             // The same state gave None two steps earlier, when Qt's icon was not yet out. The
             // result depends on the place before it: an icon already in the X11 tray is left
             // there.
             d.watcherWithoutPanel();
         }, Place::X11Tray},
         {"the X11 tray goes while a new watcher is asked",
          [](Desktop &d) {
             d.watcherAsked();
             // With the watcher's question open, losing the tray gives Undecided, not None; the
             // next step's answer settles it.
             d.x11Tray.answer(false);
         }, Place::Undecided},
         {"it answers", [](Desktop &d) { d.watcherWithoutPanel(); }, Place::None},
     }},
    {"aPanelThatRestarts",
     false,
     {
         {"no tray; the panel shows the item", [](Desktop &d) {
             // With the tray known to be absent there is nothing to hand over to, so the watcher's
             // leaving gives None at once, without the Undecided moment seen beside an X11 tray.
             d.x11Tray.answer(false);
             d.panelShowsItem();
         },
          Place::PanelItem},
         {"its watcher leaves", [](Desktop &d) { d.noWatcher(); }, Place::None},
         {"it comes back and is asked: nothing changes meanwhile", [](Desktop &d) { d.watcherAsked(); },
          Place::None},
         {"its panel shows the item", [](Desktop &d) { d.panelShowsItem(); }, Place::PanelItem},
     }},
};
// Names each case after its scenario instead of its index, so one can be picked with a filter such
// as *noPanelEver.
INSTANTIATE_TEST_SUITE_P(Table, TrayPlacementScenario, testing::ValuesIn(scenarios),
                         [](const auto &info) { return std::string(info.param.name); });
