/*
 * Runs actions of each kind through an ActionRunner and checks what reaches the desktop and which
 * sentence comes back on failure. Most tests build a Rig, which joins fake desktop services, a
 * fake clock and a script in place of systemctl; its run() starts a kind and moves the clock until
 * the answer comes. An ActionResult holds a failure or nothing, so EXPECT_FALSE on a result means
 * that the action succeeded. Webhooks go to a server on the loopback interface, and the launcher
 * tests run GioLauncher with scripts that log their arguments. The last tests leave out or cut off
 * desktop services and expect a failure each time.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include "actions/actionrunner.h"
#include "base/clock.h"
#include "platform/filebookmark.h"
#include "actions/loopbackhttpserver.h"
#include "actions/runnertestsupport.h"
#include "base/translations.h"
#include "platform/desktopapps.h"
#include "platform/fake/fakeaudiooutput.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeddcmonitor.h"
#include "platform/fake/fakeidleinhibitor.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakelauncher.h"
#include "platform/fake/fakemediaplayers.h"
#include "platform/linux/giolauncher.h"
#include "platform/linux/pulseaudiooutput.h"
#include "platform/linux/qtclipboard.h"
#include "platform/mackeymap.h"
#include "base/resources.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace std::chrono_literals;
using Kind = Action::Kind;

namespace {

// Writes an executable shell script.
QString writeScript(const QString &path, const QByteArray &body)
{
    test::writeFile(path, "#!/bin/sh\n" + body);
    // The scripts are started as programs, so the file needs the execute bit, which writing it
    // does not give.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A stand-in for systemctl or gio: logs its arguments, prints the given
// error text and exits with the given status (or keeps running).
QByteArray fakeCommand(const QString &log, int exitCode, const QByteArray &errorText, bool keepRunning = false)
{
    // Appends one line per call with the arguments joined by spaces, so several calls can be told
    // apart by line. The path stands in single quotes in the script and so must not contain one
    // itself.
    QByteArray body = "echo \"$@\" >> '" + log.toUtf8() + "'\n";
    // Goes to standard error, where the callers look for a reason. The text is put in single
    // quotes, so it may hold double quotes, as the powerRefused row does, but no single quote.
    if (!errorText.isEmpty())
        body += "printf '%s\\n' '" + errorText + "' >&2\n";
    // exec replaces the shell with sleep, so the process that was started is the one that keeps
    // running, and the exit line below is not reached.
    if (keepRunning)
        body += "exec sleep 3\n";
    body += "exit " + QByteArray::number(exitCode) + "\n";
    return body;
}

// A runner over fakes, with fake systemctl and gio scripts in a temporary folder.
struct Rig {
    // Declared first and so destroyed last: the scripts and the log stay on disk until the runner
    // and the services are gone.
    QTemporaryDir dir;
    // Handed to the runner by reference, so it must stay declared before over.
    FakeClock clock;
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeKeyInjector> keys = std::make_shared<FakeKeyInjector>();
    std::shared_ptr<FakeMediaPlayers> players = std::make_shared<FakeMediaPlayers>();
    std::shared_ptr<FakeAudioOutput> audio = std::make_shared<FakeAudioOutput>();
    std::shared_ptr<FakeDdcDisplays> displays = std::make_shared<FakeDdcDisplays>();
    std::shared_ptr<FakeIdleInhibitor> inhibitor = std::make_shared<FakeIdleInhibitor>();
    // What findApp answers for whatever id it is asked. It is read at the time of the call, so a
    // test can set it after the Rig is built.
    std::optional<QString> installedApp;
    // Starts out as the fake; the constructor replaces it when a test brings its own launcher. The
    // fake's call list then stays empty.
    std::shared_ptr<Launcher> launcherInUse = launcher;
    std::unique_ptr<test::RunnerOver> over;
    // Points into over and is not valid once over is reset.
    ActionRunner *runner = nullptr;

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString systemctl() const { return path("systemctl"); }
    QString log() const { return path("calls.log"); }

    // systemctl runs with programs.
    explicit Rig(std::shared_ptr<Launcher> useLauncher = nullptr, Environment programs = Environment::inherited())
    {
        if (useLauncher)
            launcherInUse = std::move(useLauncher);
        // By default systemctl succeeds at once and prints nothing. Tests that want something else
        // write the script again through setSystemctl().
        setSystemctl(0, {});
        DesktopServices backends;
        backends.launcher = launcherInUse;
        backends.clipboard = clipboard;
        backends.keys = keys;
        backends.players = players;
        backends.audio = audio;
        backends.displays = displays;
        backends.inhibitor = inhibitor;
        backends.power = PowerCommands(systemctl(), std::move(programs));
        // Captures this, so a Rig has to stay at the address where it was built.
        backends.findApp = [this](const QString &) { return installedApp; };
        // Uses the real bookmark code and not a fake, so the file rows of the table below depend
        // on what is on disk.
        backends.resolveFile = [](const QByteArray &bookmark) -> std::optional<QString> {
            const auto resolved = FileBookmark::resolve(bookmark);
            return resolved ? std::optional(resolved->path) : std::nullopt;
        };
        // Returns at once, so pauses asked of the sleeper cost the tests no time.
        backends.sleeper = [](std::chrono::milliseconds) {};
        over = std::make_unique<test::RunnerOver>(std::move(backends), clock);
        runner = &over->runner;
    }

    // Replaces the script in place at the path the runner was already given, so it takes effect
    // from the next power action. The log file stays the same, and lines already in it are kept.
    void setSystemctl(int exitCode, const QByteArray &errorText, bool keepRunning = false)
    {
        writeScript(systemctl(), fakeCommand(log(), exitCode, errorText, keepRunning));
    }

    // Runs the kind and waits for its answer. The fake clock follows the
    // real one, so that a child process gets real time to exit between
    // polls; rushClock runs the polls as fast as the event loop allows.
    ActionResult run(const Kind &kind, bool rushClock = false)
    {
        std::optional<ActionResult> result;
        // The answer may come before run() returns or later from the event loop. Both end up in
        // result, which the polling below looks at first.
        runner->run(kind, [&](ActionResult r) { result = r; });
        QElapsedTimer real;
        real.start();
        qint64 followed = 0;
        const bool answered = test::waitUntil(
            [&] {
                // The clock stands still once there is an answer, so the fake time that passed can
                // be compared exactly afterwards.
                if (!result) {
                    // Only the real time not yet passed on is added. If 30 ms have gone by and 20
                    // were followed, the step is 10. In a rush each poll adds 100 ms, however
                    // little real time it took.
                    const qint64 step = rushClock ? 100 : real.elapsed() - followed;
                    followed += step;
                    clock.advance(std::chrono::milliseconds(step));
                }
                // Looked at again after the clock has moved, so an answer that this step brought
                // ends the wait in the same poll.
                return result.has_value();
            },
            10s);
        EXPECT_TRUE(answered);
        // Without an answer the check above has already failed the test; this keeps the caller
        // from reading an empty optional and gives its message a readable reason.
        return result.value_or(ActionFailure::failed(QStringLiteral("no answer")));
    }

    QStringList loggedCalls() const
    {
        // One entry per call, since the script ends each call with a newline; the empty piece
        // after the last one is dropped.
        return QString::fromUtf8(test::readFile(log())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every failure the runner reports, one row each.
struct FailureCase {
    const char *name;
    // Sets up the rig so that the action must fail in the row's way, then returns the kind to run.
    // It gets the rig because some kinds need a path inside its temporary folder.
    std::function<Kind(Rig &)> arrange;
    ActionFailure expected;
};

class RunnerFailures : public ::testing::TestWithParam<FailureCase> {};

// Each row has its own Rig, so a switch set by one row does not affect the next. The comparison
// goes through describe(), whose prefix makes a wrong failure kind count as much as a wrong
// sentence.
TEST_P(RunnerFailures, CarryTheirSentence)
{
    Rig rig;
    const Kind kind = GetParam().arrange(rig);
    EXPECT_EQ(test::describe(rig.run(kind)), test::describe(GetParam().expected));
}

ActionFailure unavailable(const char *utf8)
{
    return ActionFailure::unavailable(text(utf8));
}
ActionFailure failed(const char *utf8)
{
    return ActionFailure::failed(text(utf8));
}

// Must stay above the suite that takes its rows from it, because objects of a source file are
// initialized in the order they are defined.
const FailureCase kFailureCases[] = {
    {"appNotInstalled", [](Rig &) { return Kind::openApp(QStringLiteral("org.example.Missing")); },
     unavailable("Este app não está instalado no Mac.")},
    {"appLaunchError",
     [](Rig &r) {
         // The app has to be found first; otherwise the runner would give the sentence of the row
         // above and never get to the launcher.
         r.installedApp = QStringLiteral("/usr/share/applications/x.desktop");
         r.launcher->outcome = {false, QStringLiteral("Unable to load application information")};
         return Kind::openApp(QStringLiteral("x"));
     },
     failed("Unable to load application information")},
    {"linkNotAUrl", [](Rig &) { return Kind::openURL(QStringLiteral("https://exa mple.com")); },
     failed("O link desta ação é inválido.")},
    {"linkWithoutScheme", [](Rig &) { return Kind::openURL(QStringLiteral("example")); },
     failed("O link desta ação é inválido.")},
    {"linkToFile", [](Rig &) { return Kind::openURL(QStringLiteral("file:///etc/passwd")); },
     failed("O link desta ação é inválido.")},
    {"linkToFileUpperCase", [](Rig &) { return Kind::openURL(QStringLiteral("FILE:///etc/passwd")); },
     failed("O link desta ação é inválido.")},
    {"linkWithoutHandler",
     [](Rig &r) {
         // For a link, this launcher text is replaced by the runner's own sentence and the failure
         // counts as unavailable. The texts in appLaunchError and fileOpenError are instead passed
         // on unchanged as failed.
         r.launcher->outcome = {false, QStringLiteral("Operation not supported")};
         return Kind::openURL(QStringLiteral("nosuchscheme:abc"));
     },
     unavailable("Nenhum app deste Mac abre este link.")},
    {"clipboardRefuses",
     [](Rig &r) {
         r.clipboard->works = false;
         return Kind::copyText(QStringLiteral("x"));
     },
     unavailable("Não foi possível copiar o texto neste computador.")},
    {"clipboardOutOfReachInTheBackground",
     [](Rig &r) {
         // Each background outcome has its own sentence, except Failed, which shares the one of a
         // clipboard that does not work at all.
         r.clipboard->background = Clipboard::Outcome::NotOnThisDesktop;
         return Kind::copyText(QStringLiteral("x"));
     },
     unavailable("Este desktop não deixa um app em segundo plano copiar texto para os outros apps, então o texto "
                 "não foi copiado.")},
    {"clipboardProgramMissing",
     [](Rig &r) {
         r.clipboard->background = Clipboard::Outcome::MissingProgram;
         return Kind::copyText(QStringLiteral("x"));
     },
     unavailable("Para copiar texto neste desktop, o Brimtile precisa do programa wl-copy (pacote wl-clipboard).")},
    {"clipboardDidNotTake",
     [](Rig &r) {
         r.clipboard->background = Clipboard::Outcome::Failed;
         return Kind::copyText(QStringLiteral("x"));
     },
     unavailable("Não foi possível copiar o texto neste computador.")},
    {"webhookFtp", [](Rig &) { return Kind::webhook(QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("POST")); },
     failed("O endereço desta ação é inválido.")},
    {"webhookNotAUrl", [](Rig &) { return Kind::webhook(QStringLiteral("http://:abc"), QStringLiteral("GET")); },
     failed("O endereço desta ação é inválido.")},
    {"webhookMethodInjection",
     [](Rig &) {
         // The method holds spaces and a line break, which would add a header of its own to the
         // request. The expected sentence is the one for an invalid address; a connection that was
         // tried and refused would give the one of webhookRefused below.
         return Kind::webhook(QStringLiteral("http://127.0.0.1:9/x"), QStringLiteral("GET / HTTP/1.1\r\nX-A: b"));
     },
     failed("O endereço desta ação é inválido.")},
    {"webhookRefused",
     [](Rig &) {
         QTcpServer probe; // a port that was free a moment ago and has no listener now
         // Port 0 lets the system choose a free port, whose number is read before the probe is
         // closed.
         probe.listen(QHostAddress::LocalHost, 0);
         const quint16 port = probe.serverPort();
         probe.close();
         return Kind::webhook(QStringLiteral("http://127.0.0.1:%1/x").arg(port), QStringLiteral("POST"));
     },
     unavailable("Não foi possível falar com o endereço desta ação.")},
    {"fileGone", [](Rig &r) { return Kind::openFile(r.path("missing.txt").toUtf8(), QStringLiteral("missing")); },
     unavailable("Este arquivo ou pasta não está mais no Mac.")},
    {"fileInTrash",
     [](Rig &r) {
         // The file does exist, yet the answer is the one for a missing file: a path inside a
         // trash folder counts as gone.
         const QString trashed = r.path(".Trash/doc.txt");
         test::writeFile(trashed, "x");
         return Kind::openFile(trashed.toUtf8(), QStringLiteral("doc"));
     },
     unavailable("Este arquivo ou pasta não está mais no Mac.")},
    {"fileOpenError",
     [](Rig &r) {
         test::writeFile(r.path("doc.txt"), "x");
         r.launcher->outcome = {false, QStringLiteral("No application is registered as handling this file")};
         return Kind::openFile(r.path("doc.txt").toUtf8(), QStringLiteral("doc"));
     },
     failed("No application is registered as handling this file")},
    {"shortcutWithoutInjection",
     [](Rig &r) {
         // With key injection unavailable the answer is about the missing permission, although the
         // key itself is a known one.
         r.keys->available = false;
         return Kind::shortcut(0, 0, QStringLiteral("A"));
     },
     unavailable("O Brimtile precisa da permissão de Acessibilidade no Mac para apertar atalhos. Veja em Botões, na "
                 "janela do Brimtile.")},
    {"shortcutUnknownKey", [](Rig &) { return Kind::shortcut(63, 0, QStringLiteral("fn")); },
     failed("O Mac não deixou apertar este atalho.")},
    {"mediaUnknown", [](Rig &) { return Kind::media(QStringLiteral("Mute")); },
     failed("Esta ação de mídia não existe.")},
    {"mediaKeyWithoutPlayerOrKeys",
     [](Rig &r) {
         // Both ways are closed, the media player and the key. With no player, the answer is about
         // the permission that the key would need.
         r.players->outcome = MediaPlayers::Outcome::NoPlayer;
         r.keys->available = false;
         return Kind::media(QStringLiteral("playPause"));
     },
     unavailable("O Brimtile precisa da permissão de Acessibilidade no Mac para as teclas de mídia. Veja em Botões, "
                 "na janela do Brimtile.")},
    {"mediaKeyRefused",
     [](Rig &r) {
         // Injection stays available here, so the failure comes from the player's Failed outcome
         // and not from a missing permission.
         r.players->outcome = MediaPlayers::Outcome::Failed;
         return Kind::media(QStringLiteral("next"));
     },
     failed("O Mac não deixou apertar esta tecla de mídia.")},
    {"volumeWithoutOutput",
     [](Rig &r) {
         r.audio->present = false;
         return Kind::media(QStringLiteral("volumeUp"));
     },
     unavailable("O Mac não tem uma saída de som agora.")},
    {"muteWithoutControl",
     [](Rig &r) {
         // There is an output, but it has no mute state to change, which is a different answer
         // from having no output at all.
         r.audio->muted.reset();
         return Kind::media(QStringLiteral("mute"));
     },
     unavailable("Esta saída de som não deixa mudar o volume pelo Mac.")},
    {"powerUnknown", [](Rig &) { return Kind::power(QStringLiteral("Sleep")); }, failed("Esta ação não existe.")},
    {"powerCannotStart",
     [](Rig &r) {
         // The Rig wrote this script when it was built; without it the program cannot be started,
         // which gives the shorter sentence with no word about apps that asked to wait.
         QFile::remove(r.systemctl());
         return Kind::power(QStringLiteral("sleep"));
     },
     failed("O Mac não deixou fazer isso agora.")},
    {"powerNotPermitted",
     [](Rig &r) {
         // This row and the next both exit with status 1, so only the error text separates them:
         // "Access denied" means a missing permission, the inhibitor's text a refusal.
         r.setSystemctl(1, "Failed to reboot system via logind: Access denied");
         return Kind::power(QStringLiteral("restart"));
     },
     unavailable("O Brimtile precisa da permissão de Automação para o System Events, em Ajustes do Sistema › "
                 "Privacidade e Segurança › Automação.")},
    {"powerRefused",
     [](Rig &r) {
         r.setSystemctl(1, "Operation inhibited by \"editor\" (PID 42 \"editor\", user me), reason is \"unsaved\".");
         return Kind::power(QStringLiteral("shutdown"));
     },
     failed("O Mac não deixou fazer isso agora. Algum app pode ter pedido para esperar.")},
    {"monitorMissing",
     [](Rig &r) {
         // No monitor gives unavailable, while a monitor that is there but refuses the change, as
         // in the next row, gives failed.
         r.displays->attached = false;
         return Kind::monitorInput(15, 18);
     },
     unavailable("Nenhum monitor externo que aceite a troca de entrada está ligado ao Mac.")},
    {"monitorRefuses",
     [](Rig &r) {
         r.displays->monitor->refuseSets = true;
         return Kind::monitorInput(15, 18);
     },
     failed("O monitor não aceitou a troca de entrada.")},
    {"keepAwakeRefused",
     [](Rig &r) {
         r.inhibitor->refuseInhibit = true;
         return Kind::keepAwake();
     },
     failed("O Mac não deixou mudar o “Manter acordado”.")},
};

// Uses the row names as test names, so a new row needs a name of its own without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Table, RunnerFailures, ::testing::ValuesIn(kFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RunnerFailureTexts, WebhookStatusNamesTheNumber)
{
    EXPECT_EQ(ActionRunner::webhookStatusMessage(404), text("O endereço respondeu com o erro 404."));
    // Status 0 is what the runner reports for an answer without an HTTP status (see the
    // answerNotHttp row).
    EXPECT_EQ(ActionRunner::webhookStatusMessage(0), text("O endereço respondeu com o erro 0."));
}

// The table already checks the sentences; this one checks that nothing was passed to the launcher.
// One rig takes all four links, so its call list has to be empty at the end, whichever of them
// went wrong.
TEST(RunnerFailures, RefusedLinksNeverReachTheDesktop)
{
    Rig rig;
    for (const char *link : {"file:///etc/passwd", "FILE:///etc/passwd", "example", "https://exa mple.com"})
        EXPECT_TRUE(rig.run(Kind::openURL(QString::fromLatin1(link)))) << link;
    EXPECT_TRUE(rig.launcher->calls.isEmpty()) << rig.launcher->calls.join(QLatin1Char(' ')).toStdString();
}

// One rig runs the actions one after another, so the launcher's list shows their order as well as
// their arguments.
TEST(RunnerSuccess, EachKindActs)
{
    Rig rig;
    rig.installedApp = QStringLiteral("/apps/org.example.App.desktop");
    EXPECT_FALSE(rig.run(Kind::openApp(QStringLiteral("org.example.App"))));
    EXPECT_FALSE(rig.run(Kind::openURL(QStringLiteral("https://example.com/a?b=c"))));
    EXPECT_FALSE(rig.run(Kind::openURL(QStringLiteral("mailto:someone@example.com"))));
    test::writeFile(rig.path("doc.txt"), "x");
    EXPECT_FALSE(rig.run(Kind::openFile(rig.path("doc.txt").toUtf8(), QStringLiteral("doc"))));
    // The links arrive unchanged, and the file arrives as a file: URL and not as a plain path.
    EXPECT_EQ(rig.launcher->calls,
              (QStringList{QStringLiteral("launch:/apps/org.example.App.desktop"),
                           QStringLiteral("open:https://example.com/a?b=c"),
                           QStringLiteral("open:mailto:someone@example.com"),
                           QStringLiteral("open:") + QUrl::fromLocalFile(rig.path("doc.txt")).toString()}));

    EXPECT_FALSE(rig.run(Kind::copyText(QStringLiteral("olá\nmundo"))));
    EXPECT_EQ(rig.clipboard->text, QStringLiteral("olá\nmundo"));

    EXPECT_FALSE(rig.run(Kind::shortcut(53, kModifierShift, QStringLiteral("⇧⎋"))));
    // One modifier and one key, each pressed and released: 2 x 2 = 4 events.
    EXPECT_EQ(rig.keys->events.size(), 4);

    EXPECT_FALSE(rig.run(Kind::media(QStringLiteral("previous"))));
    EXPECT_EQ(rig.players->commands, QList<MediaPlayers::Command>{MediaPlayers::Command::Previous});
    // Read before the action, as the check is on the difference of one step and not on a fixed
    // level.
    const double before = rig.audio->volume.value();
    EXPECT_FALSE(rig.run(Kind::media(QStringLiteral("volumeDown"))));
    EXPECT_DOUBLE_EQ(rig.audio->volume.value(), before - MediaController::kVolumeStep);

    // The monitor shows the first input of the pair, so the action has to move it to the second,
    // from 15 to 18.
    rig.displays->monitor->input = 15;
    EXPECT_FALSE(rig.run(Kind::monitorInput(15, 18)));
    EXPECT_EQ(rig.displays->monitor->input, 18);
}

TEST(RunnerSuccess, KeepAwakeRunTwiceSwitchesOnThenOff)
{
    Rig rig;
    QList<bool> states;
    // Records the state at each change signal. The list at the end must be exactly on, off, so a
    // signal sent twice for one change would fail the test.
    QObject::connect(&rig.over->keepAwake, &KeepAwake::isActiveChanged, [&] { states << rig.over->keepAwake.isActive(); });
    EXPECT_FALSE(rig.run(Kind::keepAwake()));
    EXPECT_TRUE(rig.over->keepAwake.isActive());
    EXPECT_FALSE(rig.run(Kind::keepAwake()));
    EXPECT_FALSE(rig.over->keepAwake.isActive());
    EXPECT_EQ(states, (QList<bool>{true, false}));
    EXPECT_EQ(rig.over->keepAwake.reason(), QStringLiteral("Brimtile: Manter acordado"));
}

struct PowerCase {
    const char *name;
    PowerAction action;
    // The single argument that systemctl must get, which is also the whole line the script logs.
    const char *argument;
};

TEST(RunnerPower, RunsTheCommandOfEachAction)
{
    const PowerCase cases[] = {{"sleep", PowerAction::sleep, "suspend"},
                               {"restart", PowerAction::restart, "reboot"},
                               {"shutdown", PowerAction::shutdown, "poweroff"}};
    for (const PowerCase &c : cases) {
        // A new rig for each action gives each its own log, so the comparison also proves that the
        // command ran just once.
        Rig rig;
        EXPECT_FALSE(rig.run(Kind::power(PowerAction(c.action).rawValue()))) << c.name;
        EXPECT_EQ(rig.loggedCalls(), QStringList{QString::fromLatin1(c.argument)}) << c.name;
    }
}

// The performer polls the command for a limited time, and a command that has not ended by then
// counts as started well. The script sleeps for 3 real seconds, so the clock is rushed to get past
// the limit while it still runs.
TEST(RunnerPower, ACommandStillRunningAfterThirtyPollsIsSuccess)
{
    Rig rig;
    rig.setSystemctl(1, "too late", /*keepRunning=*/true);
    const qint64 start = rig.clock.monotonicMs();
    EXPECT_FALSE(rig.run(Kind::power(QStringLiteral("restart")), /*rushClock=*/true));
    // The answer must come exactly at the last poll. The rushed clock moves in steps of 100 ms, so
    // this equality holds only while the product of the two constants is a multiple of 100.
    EXPECT_EQ(rig.clock.monotonicMs() - start, PowerPerformer::kPolls * PowerPerformer::kPollInterval.count());
}

// The exit status is 1 for each text, the same as for an ordinary refusal, so the words alone must
// lead to Unavailable. Each text stands for itself and gets its own rig.
TEST(RunnerPower, PolkitRefusalsAreMissingPermissions)
{
    const char *refusals[] = {"Failed to suspend system via logind: Interactive authentication required.",
                              "Failed to power off system via logind: Access denied",
                              "Call failed: Permission denied"};
    for (const char *refusal : refusals) {
        Rig rig;
        rig.setSystemctl(1, refusal);
        const ActionResult result = rig.run(Kind::power(QStringLiteral("sleep")));
        ASSERT_TRUE(result) << refusal;
        EXPECT_EQ(result->kind, ActionFailure::Kind::Unavailable) << refusal;
    }
}

// Webhooks against a real server on the loopback interface.
struct WebhookCase {
    const char *name;
    const char *method;
    // nullopt sends no body at all, while "" sends an empty one, which still carries a content
    // type.
    std::optional<const char *> body;
    test::LoopbackHttpServer::Answer answer;
    std::optional<const char *> contentType; // nullopt: no header
    QString expected;                        // test::describe form
};

class RunnerWebhook : public ::testing::TestWithParam<WebhookCase> {};

TEST_P(RunnerWebhook, SendsTheStoredRequestAndMapsTheStatus)
{
    Rig rig;
    test::LoopbackHttpServer server;
    server.answer("/hook", GetParam().answer);
    // Only the redirect row gets here; for the other rows the extra path has no effect.
    server.answer("/final", {200, {}, false});
    const std::optional<QString> body =
        GetParam().body ? std::optional(QString::fromUtf8(*GetParam().body)) : std::nullopt;
    const ActionResult result = rig.run(
        Kind::webhook(QString::fromLatin1(server.url("/hook")), QString::fromLatin1(GetParam().method), body));
    EXPECT_EQ(test::describe(result), GetParam().expected);
    // At least one and not exactly one, because a followed redirect makes a second request. The
    // checks below look at the first, which is the one built from the stored action.
    ASSERT_GE(server.requests().size(), 1);
    const auto &request = server.requests().first();
    EXPECT_EQ(request.method, QByteArray(GetParam().method));
    EXPECT_EQ(request.path, QByteArray("/hook"));
    EXPECT_EQ(request.body, body ? body->toUtf8() : QByteArray());
    if (GetParam().contentType)
        EXPECT_EQ(request.headers.value("content-type"), QByteArray(*GetParam().contentType));
    else
        EXPECT_FALSE(request.headers.contains("content-type"));
    if (body) {
        // The length counts UTF-8 bytes and not characters: "olá mundo" has 9 characters but 10
        // bytes.
        EXPECT_EQ(request.headers.value("content-length"), QByteArray::number(body->toUtf8().size()));
    }
}

// The rows expect this type for bodies that begin with [ or { after leading spaces or line breaks,
// and the plain type below for other bodies, the empty one included.
const char *const kJson = "application/json";
const char *const kPlain = "text/plain; charset=utf-8";

// The 2xx rows (200, 201 and 204) all count as success, and 404 and 503 put their number in the
// sentence. The 302 row ends as ok because the redirect is followed to /final, which answers 200.
// A request without a body must carry no content type header.
INSTANTIATE_TEST_SUITE_P(
    Table, RunnerWebhook,
    ::testing::Values(
        WebhookCase{"jsonArrayWithSpaces", "POST", "  [1,2]", {204, {}, false}, kJson, QStringLiteral("ok")},
        WebhookCase{"jsonObject", "POST", "\n{\"a\":\"b/c\"}", {200, {}, false}, kJson, QStringLiteral("ok")},
        WebhookCase{"plainWords", "POST", "olá mundo", {200, {}, false}, kPlain, QStringLiteral("ok")},
        WebhookCase{"emptyBody", "POST", "", {200, {}, false}, kPlain, QStringLiteral("ok")},
        WebhookCase{"noBody", "GET", std::nullopt, {200, {}, false}, std::nullopt, QStringLiteral("ok")},
        WebhookCase{"otherMethod", "PUT", "x", {201, {}, false}, kPlain, QStringLiteral("ok")},
        WebhookCase{"notFound", "POST", std::nullopt, {404, {}, false}, std::nullopt,
                    QString::fromUtf8("failed: O endereço respondeu com o erro 404.")},
        WebhookCase{"serverError", "GET", std::nullopt, {503, {}, false}, std::nullopt,
                    QString::fromUtf8("failed: O endereço respondeu com o erro 503.")},
        WebhookCase{"redirectFollowed", "GET", std::nullopt, {302, "/final", false}, std::nullopt,
                    QStringLiteral("ok")},
        // An answer without an HTTP status counts as status 0.
        WebhookCase{"answerNotHttp", "POST", "x", {200, {}, false, false, true}, kPlain,
                    QString::fromUtf8("failed: O endereço respondeu com o erro 0.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RunnerWebhookLimits, ASilentServerIsUnreachableAfterTheTimeout)
{
    Rig rig;
    // Fixes the default before it is shortened, since the rest of the test would pass with any
    // default.
    EXPECT_EQ(rig.runner->webhookTimeout(), 3500ms);
    rig.runner->setWebhookTimeout(300ms);
    test::LoopbackHttpServer server;
    // The third member makes the server take the request and stay silent, so only the timeout can
    // end the action.
    server.answer("/hook", {200, {}, true});
    EXPECT_EQ(test::describe(rig.run(Kind::webhook(QString::fromLatin1(server.url("/hook")), QStringLiteral("POST"),
                                                   QStringLiteral("{}")))),
              text("unavailable: Não foi possível falar com o endereço desta ação."));
    // The server did get the request, and it was not sent a second time after the timeout.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(RunnerWebhookLimits, TheAnswerBodyIsNeverAwaited)
{
    Rig rig;
    // Far longer than the 10 s that run() waits. A runner that read the body to its end would thus
    // fail the test there, instead of being ended by its own timeout.
    rig.runner->setWebhookTimeout(60s);
    test::LoopbackHttpServer server;
    test::LoopbackHttpServer::Answer endless;
    endless.endlessBody = true;
    server.answer("/hook", endless);
    EXPECT_EQ(test::describe(rig.run(Kind::webhook(QString::fromLatin1(server.url("/hook")), QStringLiteral("GET")))),
              QStringLiteral("ok"));
}

TEST(RunnerWebhookLimits, TheSchemeIsCheckedWithoutTrafficAndIgnoringCase)
{
    Rig rig;
    test::LoopbackHttpServer server;
    server.answer("/hook", {204, {}, false});
    const QString port = QString::number(server.port());
    // A server does listen on this port, so a connection made in spite of the scheme would be
    // counted on the next line.
    EXPECT_TRUE(rig.run(Kind::webhook(QStringLiteral("ftp://127.0.0.1:%1/hook").arg(port), QStringLiteral("POST"))));
    EXPECT_EQ(server.connections(), 0);
    // The same address with the scheme in capitals must go through: schemes are compared without
    // regard to case.
    EXPECT_FALSE(rig.run(Kind::webhook(QStringLiteral("HTTP://127.0.0.1:%1/hook").arg(port), QStringLiteral("GET"))));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(RunnerWebhookLimits, MethodsMustBeTokens)
{
    // A token in HTTP is one or more ASCII letters, digits or certain signs. The dash in M-SEARCH
    // is allowed; the empty string, spaces, line breaks, accented letters and parentheses are not.
    const std::pair<const char *, bool> methods[] = {{"GET", true},    {"POST", true},  {"M-SEARCH", true},
                                                     {"", false},      {"GE T", false}, {"GET\r\nX: y", false},
                                                     {"PÓST", false}, {"A(B)", false}};
    for (const auto &[method, ok] : methods)
        EXPECT_EQ(ActionRunner::isHttpToken(QString::fromUtf8(method)), ok) << method;
}

// The real launcher, running a stand-in for gio.
struct GioCase {
    const char *name;
    int exitCode;
    QByteArray errorText;
    std::function<Kind(Rig &)> kind;
    // A function and not a string, because the expected path lies in the rig's temporary folder,
    // which does not exist yet when the table is built.
    std::function<QString(Rig &)> expectedCall;
    QString expected;
};

// Exit status 0 is success. Otherwise the error text is kept without its "gio: " prefix, unless
// the action has a sentence of its own, as for a link without a handler. With no error text, the
// sentence names the exit code.
TEST(RunnerGio, ExitStatusDecidesAndErrorsKeepGiosText)
{
    const GioCase cases[] = {
        {"linkOpens", 0, {}, [](Rig &) { return Kind::openURL(QStringLiteral("https://example.com/x?a=b%20c&d=/")); },
         [](Rig &) { return QStringLiteral("open https://example.com/x?a=b%20c&d=/"); }, QStringLiteral("ok")},
        {"linkHasNoHandler", 2, "gio: nosuchscheme:abc: Operation not supported",
         [](Rig &) { return Kind::openURL(QStringLiteral("nosuchscheme:abc")); },
         [](Rig &) { return QStringLiteral("open nosuchscheme:abc"); },
         text("unavailable: Nenhum app deste Mac abre este link.")},
        {"appStarts", 0, {},
         [](Rig &r) {
             // This desktop file is never created: the script only logs the path it was given.
             r.installedApp = r.path("apps/org.example.App.desktop");
             return Kind::openApp(QStringLiteral("org.example.App"));
         },
         [](Rig &r) { return QStringLiteral("launch ") + r.path("apps/org.example.App.desktop"); },
         QStringLiteral("ok")},
        {"appFails", 1, "gio: Unable to load application information",
         [](Rig &r) {
             r.installedApp = r.path("apps/broken.desktop");
             return Kind::openApp(QStringLiteral("broken"));
         },
         [](Rig &r) { return QStringLiteral("launch ") + r.path("apps/broken.desktop"); },
         QStringLiteral("failed: Unable to load application information")},
        {"appFailsWithoutAReason", 3, {},
         [](Rig &r) {
             r.installedApp = r.path("apps/broken.desktop");
             return Kind::openApp(QStringLiteral("broken"));
         },
         [](Rig &r) { return QStringLiteral("launch ") + r.path("apps/broken.desktop"); },
         text("failed: O programa de abertura terminou com o código 3.")},
        {"fileFails", 2, "gio: file:///x: No application is registered",
         [](Rig &r) {
             // The file has to exist, or the bookmark would not resolve and the launcher would not
             // be called. Its name begins with a dash, and the expected call shows it passed as a
             // file: URL, which cannot be taken for an option.
             test::writeFile(r.path("-n.txt"), "x");
             return Kind::openFile(r.path("-n.txt").toUtf8(), QStringLiteral("-n.txt"));
         },
         [](Rig &r) { return QStringLiteral("open ") + QUrl::fromLocalFile(r.path("-n.txt")).toString(); },
         QStringLiteral("failed: file:///x: No application is registered")},
    };
    for (const GioCase &c : cases) {
        // Apart from the rig's own folder, because the script must be there before the launcher
        // that the Rig is built with.
        QTemporaryDir scripts;
        const QString log = scripts.filePath(QStringLiteral("gio.log"));
        const QString gio = writeScript(scripts.filePath(QStringLiteral("gio")), fakeCommand(log, c.exitCode, c.errorText));
        Rig rig(std::make_shared<GioLauncher>(Environment::inherited(), gio));
        // Must come before the run, as the row may set the installed app or write the file that
        // the action needs.
        const Kind kind = c.kind(rig);
        EXPECT_EQ(test::describe(rig.run(kind)), c.expected) << c.name;
        // trimmed() takes off only the outer newline, so a second call would leave a line break in
        // the text and fail the comparison.
        EXPECT_EQ(QString::fromUtf8(test::readFile(log)).trimmed(), c.expectedCall(rig)) << c.name;
    }
}

TEST(RunnerGio, ALauncherThatHangsIsStoppedAndReportedAsAFailure)
{
    QTemporaryDir scripts;
    const QString pidFile = scripts.filePath(QStringLiteral("pid"));
    // The shell writes its own process id and then turns into sleep through exec, which keeps that
    // id. The file therefore names the very process the launcher has to stop.
    const QString gio = writeScript(scripts.filePath(QStringLiteral("gio")),
                                    "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 30\n");
    // A limit of 200 ms, far below the 30 s that the script sleeps, so an answer in time can only
    // come from the launcher giving up.
    GioLauncher launcher(Environment::inherited(), gio, 200ms);
    std::optional<Launcher::Outcome> outcome;
    launcher.open(QUrl(QStringLiteral("https://example.com")), [&](Launcher::Outcome o) { outcome = o; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->error, text("O programa de abertura não respondeu a tempo."));
    const QByteArray pid = test::readFile(pidFile).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // On Linux the folder under /proc disappears once the process has ended and its parent has
    // collected it, so this shows that no process is left behind.
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)); }))
        << "the hanging launcher was not stopped";
}

TEST(RunnerGio, TheLaunchersOwnTextsAreInTheTranslationTables)
{
    const TranslationTables tables(resourcesDir());
    const QStringList languages = tables.languages();
    ASSERT_TRUE(languages.contains(QStringLiteral("en"))) << languages.join(u' ').toStdString();
    // The keys keep the placeholder %lld as the tables store it, while the user sees the number in
    // its place, such as the 3 in the appFailsWithoutAReason row.
    const struct {
        const char *key;
        const char *english;
    } texts[] = {
        {"O programa de abertura terminou com o código %lld.", "The opening program ended with code %lld."},
        {"O programa de abertura não respondeu a tempo.", "The opening program did not answer in time."},
    };
    for (const auto &t : texts) {
        const QString key = QString::fromUtf8(t.key);
        for (const QString &language : languages) {
            const auto *table = tables.table(language);
            ASSERT_TRUE(table) << language.toStdString();
            // Each language must hold the key, but only the English wording is compared word for
            // word.
            EXPECT_TRUE(table->contains(key)) << language.toStdString() << ": " << t.key;
        }
        EXPECT_EQ(tables.lookup(key, QStringLiteral("en")), QString::fromUtf8(t.english));
    }
}

TEST(RunnerGio, TheRealGioReportsWhatItCannotOpen)
{
    // This test needs the installed program itself, so it is skipped where that is absent; the
    // tests with scripts do not depend on it.
    if (!QFileInfo(QString::fromLatin1(GioLauncher::kDefaultProgram)).isExecutable())
        BRIMTILE_SKIP() << GioLauncher::kDefaultProgram << " is not installed (Debian package libglib2.0-bin)";
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    GioLauncher launcher(Environment::inherited());
    // The two requests run side by side, so one launcher must keep their answers apart; the wait
    // ends only when both have come.
    std::optional<Launcher::Outcome> opened, launched;
    launcher.open(QUrl::fromLocalFile(missing), [&](Launcher::Outcome o) { opened = o; });
    launcher.launchDesktopFile(dir.filePath(QStringLiteral("missing.desktop")), [&](Launcher::Outcome o) { launched = o; });
    ASSERT_TRUE(test::waitUntil([&] { return opened && launched; }));
    EXPECT_FALSE(opened->ok);
    // Only the file's path is looked for, because the rest of the wording belongs to gio and can
    // differ from one system to another.
    EXPECT_TRUE(opened->error.contains(missing)) << opened->error.toStdString();
    EXPECT_FALSE(opened->error.startsWith(QStringLiteral("gio:"))) << opened->error.toStdString();
    EXPECT_FALSE(launched->ok);
    EXPECT_TRUE(launched->error.contains(QStringLiteral("missing.desktop"))) << launched->error.toStdString();
}

TEST(RunnerGio, AMissingLauncherIsAFailureNotASuccess)
{
    Rig rig(std::make_shared<GioLauncher>(Environment::inherited(), QStringLiteral("/nonexistent/gio")));
    // Lets the search for the app succeed, so that the failure can only come from starting the
    // program.
    rig.installedApp = QStringLiteral("/x.desktop");
    const ActionResult result = rig.run(Kind::openApp(QStringLiteral("x")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, ActionFailure::Kind::Failed);
    EXPECT_FALSE(result->message.isEmpty());
}

// The programs a tap starts get the environment they were given (the
// session's, in the app), not the process's as it is at that moment: a
// variable changed since, and an activation token the process holds then,
// reach neither.
TEST(RunnerPrograms, GetTheEnvironmentTheyWereGivenAndNoToken)
{
    // Taken before the variable is changed further down, so this copy holds "given" while the
    // process itself will hold "changed since".
    const Environment given = Environment::inherited().with(QStringLiteral("BRIMTILE_TEST_MARK"), QStringLiteral("given"));
    QTemporaryDir scripts;
    const QString log = scripts.filePath(QStringLiteral("programs.log"));
    // Logs the first argument, the mark and the token. The :- form prints "(no token)" both when
    // the variable is unset and when it is empty.
    const QByteArray tells = "echo \"$1 $BRIMTILE_TEST_MARK ${XDG_ACTIVATION_TOKEN:-(no token)}\" >> '" + log.toUtf8()
                             + "'\n";
    const QString gio = writeScript(scripts.filePath(QStringLiteral("gio")), tells);
    Rig rig(std::make_shared<GioLauncher>(given, gio), given);
    // Has to follow the Rig, whose constructor writes its default script to the same path.
    writeScript(rig.systemctl(), tells);
    const test::ScopedEnv changed("BRIMTILE_TEST_MARK", "changed since");
    // Set in the test process for as long as both actions run, so a program that inherited the
    // current environment would log "panel-token".
    const test::ScopedEnv token(Environment::kActivationTokenVariable, "panel-token");
    struct Case {
        const char *name;
        Kind kind;
    };
    const Case cases[] = {
        {"gio", Kind::openURL(QStringLiteral("https://example.com/"))},
        {"systemctl", Kind::power(PowerAction(PowerAction::sleep).rawValue())},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(rig.run(c.kind)) << c.name;
    // Both scripts write to one log, and the second action starts after the first has answered, so
    // the lines come in the order of the cases.
    EXPECT_EQ(QString::fromUtf8(test::readFile(log)).trimmed().split(u'\n'),
              (QStringList{QStringLiteral("open given (no token)"), QStringLiteral("suspend given (no token)")}));
}

TEST(RunnerGio, AppsAreFoundOnlyInsideTheApplicationFolders)
{
    QTemporaryDir dir;
    const QString apps = dir.filePath(QStringLiteral("applications"));
    // Both desktop files have the same contents, so only the folder they are in can decide which
    // one is found.
    test::writeFile(apps + QStringLiteral("/org.example.App.desktop"), "[Desktop Entry]\nType=Application\n");
    test::writeFile(dir.filePath(QStringLiteral("evil.desktop")), "[Desktop Entry]\nType=Application\n");
    // An id works with or without the .desktop ending. "../evil" would lead from the applications
    // folder to a file that really exists, so it fails only because ids may not leave the folder;
    // "evil" has no file inside it.
    const std::pair<const char *, bool> ids[] = {
        {"org.example.App", true}, {"org.example.App.desktop", true}, {"../evil", false}, {"evil", false}};
    for (const auto &[id, found] : ids) {
        Rig rig;
        // Cleared together with over, since it points into it. The rig is kept only for its fake
        // launcher and its clock, which the runner built below uses.
        rig.runner = nullptr;
        rig.over.reset();
        DesktopServices backends;
        backends.launcher = rig.launcher;
        backends.findApp = [apps](const QString &appId) { return findDesktopFile(appId, {apps}); };
        test::RunnerOver over(std::move(backends), rig.clock);
        std::optional<ActionResult> result;
        over.runner.run(Kind::openApp(QString::fromLatin1(id)), [&](ActionResult r) { result = r; });
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); })) << id;
        // An empty result is a success, so it must be empty exactly for the ids that are to be
        // found.
        EXPECT_EQ(!result->has_value(), found) << id;
    }
}

} // namespace

namespace {

TEST(RunnerDesktopBackends, WithoutADisplayNothingIsCopied)
{
    DesktopServices backends;
    backends.clipboard = std::make_shared<QtClipboard>();
    SystemClock clock;
    test::RunnerOver over(std::move(backends), clock);
    std::optional<ActionResult> result;
    over.runner.run(Kind::copyText(QStringLiteral("x")), [&](ActionResult r) { result = r; });
    // Checked without waiting: with no display the refusal has to come before run() returns.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(test::describe(*result), text("unavailable: Não foi possível copiar o texto neste computador."));
}

TEST(RunnerDesktopBackends, WithoutASoundServerThereIsNoOutput)
{
    QTemporaryDir dir;
    // Keeps the difference between unset, which gives a null array, and set but empty, so that the
    // end of the test can restore either one.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Names a socket in a folder that was just made, so no server can be listening there. It is
    // set before the output is created, so that a running sound server of the user is not reached.
    qputenv("PULSE_SERVER", "unix:" + dir.filePath(QStringLiteral("no-such-socket")).toUtf8());
    auto audio = std::make_shared<PulseAudioOutput>(500ms);
    EXPECT_EQ(audio->defaultOutput(), nullptr);
    MediaController media(std::make_shared<FakeMediaPlayers>(), std::make_shared<FakeKeyInjector>(), audio);
    // Asks the controller directly, without a runner, and expects the same sentence as the
    // volumeWithoutOutput row.
    EXPECT_EQ(test::describe(media.changeVolume(MediaControl::volumeUp)),
              text("unavailable: O Mac não tem uma saída de som agora."));
    // Environment variables belong to the whole process, so the old value is put back for the
    // tests that follow.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

} // namespace

namespace {

// With no services at all, each of these actions must still answer, and with a failure: neither a
// crash on an absent service nor silence nor a false success will do.
TEST(RunnerDesktopBackends, AMissingFacilityIsNeverASuccess)
{
    // Media appears twice because its keys and its volume take different ways. Webhooks are left
    // out, as they need none of the desktop services.
    const Kind kinds[] = {
        Kind::openApp(QStringLiteral("org.example.App")),
        Kind::openURL(QStringLiteral("https://example.com")),
        Kind::copyText(QStringLiteral("x")),
        Kind::openFile(QByteArrayLiteral("/etc/hostname"), QStringLiteral("hostname")),
        Kind::keepAwake(),
        Kind::shortcut(0, 0, QStringLiteral("A")),
        Kind::media(QStringLiteral("playPause")),
        Kind::media(QStringLiteral("volumeUp")),
        Kind::power(QStringLiteral("sleep")),
        Kind::monitorInput(15, 18),
    };
    SystemClock clock;
    test::RunnerOver over(DesktopServices{}, clock);
    for (const Kind &kind : kinds) {
        std::optional<ActionResult> result;
        over.runner.run(kind, [&](ActionResult r) { result = r; });
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); })) << kind.caseName().toStdString();
        // Here a value means a failure. Its kind and wording are left open, since the tables above
        // fix the sentences.
        EXPECT_TRUE(result->has_value()) << kind.caseName().toStdString();
    }
}

} // namespace
