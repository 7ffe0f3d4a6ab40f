// A deck server for the browser tests and the benchmarks: the app's whole
// object graph over fake desktop backends, its storage in a folder given on
// the command line, listening on loopback. It is driven by JSON lines on
// standard input ({"id":1,"cmd":"approve","requestId":"…"}) and answers with
// JSON lines on standard output ({"id":1,"ok":true,…}); its first line is
// {"event":"listening","port":N}.
//
// Usage: brimtile-testdeck --web <folder> --data <folder> [--port N] [--host 127.0.0.1] [--desk 1]
// With --desk the desktop's buttons page can be opened and driven ("desk"
// command, see deskdriver.h).
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unistd.h>

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/fake/fakeaudiooutput.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeddcmonitor.h"
#include "platform/fake/fakeidleinhibitor.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakelauncher.h"
#include "platform/fake/fakemediaplayers.h"
#include "platform/systemreaders.h"
#include "core/appcore.h"
#include "base/resources.h"
#include "base/tokens.h"
#include "base/translations.h"
#include "shell/quitsignals.h"
#include "deskdriver.h"
#include "shiftableclock.h"

using namespace brimtile;

namespace {

// Readers that keep giving the numbers a test set: every reading the stats
// feed takes shows them again (CPU ticks and byte counters advance at the
// set rate).
class SteadyReaders final : public SystemReaders {
public:
    // Keeps a reference to the clock, which therefore has to outlive the readers.
    explicit SteadyReaders(const Clock &clock)
        : m_clock(clock)
    {
    }

    // Changes the rates without making the byte counters jump. The totals reached under the old
    // target become the new base, so at 1250000 bytes a second for 4 seconds the next rate
    // continues from 5000000 instead of starting again at 0.
    void set(const Stats &target)
    {
        const qint64 now = m_clock.monotonicMs();
        // Has to be worked out before m_target is replaced, as it uses the old rates.
        const auto current = counters(now);
        m_baseReceived = current.received;
        m_baseSent = current.sent;
        m_baseMs = now;
        m_target = target;
    }
    const Stats &target() const { return m_target; }

    std::optional<CpuTicks> cpuTicks() const override
    {
        if (!m_target.cpu)
            return std::nullopt;
        // Each call adds 1000 ticks in all, whatever time has passed, so the share between two
        // readings is the set usage: 12.5 gives 125 busy and 875 idle. The clamp keeps the idle
        // part from going below zero.
        const auto busy = static_cast<quint64>(std::lround(std::clamp(m_target.cpu->usage, 0.0, 100.0) * 10));
        m_ticks.ticks[CpuTicks::User] += busy;
        m_ticks.ticks[CpuTicks::Idle] += 1000 - busy;
        return m_ticks;
    }
    std::optional<MemoryCounters> memory() const override
    {
        if (!m_target.memory)
            return std::nullopt;
        const auto &m = *m_target.memory;
        // Without a split into kinds, the whole used amount is given as apps and the other two as
        // 0. In the default reading the three kinds add up to used: 6442450944 + 2147483648 +
        // 1073741824 = 9663676416.
        return MemoryCounters{m.total, m.apps.value_or(m.used), m.wired.value_or(0), m.compressed.value_or(0)};
    }
    std::optional<DiskCapacity> disk() const override
    {
        if (!m_target.disk)
            return std::nullopt;
        // The second number is what is left: 500000000000 - 312000000000 = 188000000000. Limiting
        // used to total keeps the unsigned subtraction from wrapping round.
        return DiskCapacity{m_target.disk->total, m_target.disk->total - std::min(m_target.disk->used, m_target.disk->total)};
    }
    std::optional<QMap<QString, InterfaceCounters>> interfaceCounters() const override
    {
        if (!m_target.network)
            return std::nullopt;
        // A single made-up interface carries all the traffic. Its counters are worked out from the
        // clock, so advancing the test clock also adds the bytes of the skipped time.
        return QMap<QString, InterfaceCounters>{{QStringLiteral("eth0"), counters(m_clock.monotonicMs())}};
    }
    std::optional<BatteryReading> battery() const override
    {
        if (!m_target.battery)
            return std::nullopt;
        const auto &b = *m_target.battery;
        return BatteryReading{b.level, b.charging, b.plugged, b.minutesLeft};
    }
    std::optional<int> gpuBusyPercent() const override
    {
        if (!m_target.gpu)
            return std::nullopt;
        return static_cast<int>(std::lround(m_target.gpu->usage));
    }

private:
    // Adds rate times elapsed seconds to the base: 1250000 a second over 1.5 seconds adds 1875000.
    // Without a network in the target the totals stay at the base, so they can go on from there
    // later.
    InterfaceCounters counters(qint64 nowMs) const
    {
        const double seconds = static_cast<double>(nowMs - m_baseMs) / 1000.0;
        InterfaceCounters c{m_baseReceived, m_baseSent};
        if (m_target.network) {
            c.received += static_cast<quint64>(static_cast<double>(m_target.network->down) * seconds);
            c.sent += static_cast<quint64>(static_cast<double>(m_target.network->up) * seconds);
        }
        return c;
    }

    const Clock &m_clock;
    Stats m_target;
    // Mutable because the const reading has to move the totals on each time it is asked.
    mutable CpuTicks m_ticks;
    quint64 m_baseReceived = 0;
    quint64 m_baseSent = 0;
    qint64 m_baseMs = 0;
};

// Returns nothing for a missing key, a value of another type or a parent that is not an object, so
// callers choose their own default. The key is indexed after it is known to exist.
std::optional<double> number(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number())
        return std::nullopt;
    return object[key].get<double>();
}

// Missing, negative and zero values all give 0, which also avoids converting a negative double to
// an unsigned type. Fractions are cut off: 12.9 becomes 12.
quint64 count(const Json &object, const char *key)
{
    const auto value = number(object, key);
    return value && *value > 0 ? static_cast<quint64>(*value) : 0;
}

// A reading in the JSON form decks receive.
Stats statsFromJson(const Json &json)
{
    // A part left out of the JSON stays unset, and its reader then reports nothing. The cpu,
    // memory, disk and network parts count as given once their key is there, with absent numbers
    // read as 0; battery and gpu must also be objects, so null leaves them out.
    Stats stats;
    if (json.contains("cpu"))
        stats.cpu = Stats::CPU{number(json["cpu"], "usage").value_or(0)};
    if (json.contains("memory")) {
        const Json &m = json["memory"];
        Stats::Memory memory{count(m, "total"), count(m, "used"), std::nullopt, std::nullopt, std::nullopt};
        // The kinds of memory stay unset unless named, so that "not given" differs from a given 0.
        if (m.contains("apps"))
            memory.apps = count(m, "apps");
        if (m.contains("wired"))
            memory.wired = count(m, "wired");
        if (m.contains("compressed"))
            memory.compressed = count(m, "compressed");
        stats.memory = memory;
    }
    if (json.contains("disk"))
        stats.disk = Stats::Disk{count(json["disk"], "total"), count(json["disk"], "used")};
    if (json.contains("network"))
        stats.network = Stats::Network{count(json["network"], "down"), count(json["network"], "up")};
    if (json.contains("battery") && json["battery"].is_object()) {
        const Json &b = json["battery"];
        Stats::Battery battery;
        battery.level = static_cast<int>(number(b, "level").value_or(0));
        battery.charging = b.value("charging", false);
        battery.plugged = b.value("plugged", false);
        if (const auto minutes = number(b, "minutesLeft"))
            battery.minutesLeft = static_cast<int>(*minutes);
        stats.battery = battery;
    }
    if (json.contains("gpu") && json["gpu"].is_object()) {
        Stats::GPU gpu;
        gpu.usage = number(json["gpu"], "usage").value_or(0);
        stats.gpu = gpu;
    }
    return stats;
}

Json defaultReading()
{
    return Json::parse(R"({"cpu":{"usage":12.5},
        "memory":{"total":17179869184,"used":9663676416,"apps":6442450944,"wired":2147483648,"compressed":1073741824},
        "disk":{"total":500000000000,"used":312000000000},"network":{"down":1250000,"up":125000},
        "battery":{"level":76,"charging":false,"plugged":false,"minutesLeft":190},"gpu":{"usage":8}})");
}

// A missing key and a value that is not a string both give an empty string, so commands need no
// check of their own before the lookup that follows.
QString str(const Json &msg, const char *key)
{
    if (!msg.contains(key) || !msg[key].is_string())
        return {};
    return QString::fromStdString(msg[key].get<std::string>());
}

std::string statusName(Pairing::Request::Status status)
{
    return Pairing::statusName(status).toStdString();
}

// What a test asked an action's runs to do.
struct RunResult {
    // Unset means the run goes on to the router as usual, after any delay.
    std::optional<ActionFailure> failure;
    int delayMs = 0;
};

class TestDeck final : public QObject {
public:
    // Sets up everything before start() is called: the readers get their numbers before the core
    // is built over them, and the responder and the status handler are in place before the server
    // can report that it listens.
    TestDeck(const QString &web, const QString &data, quint16 port, const QHostAddress &host, bool desk,
             const TranslationTables &translations)
        : m_readers(m_clock)
    {
        m_readers.set(statsFromJson(defaultReading()));
        QDir().mkpath(data);

        DesktopServices desktop;
        desktop.launcher = std::make_shared<FakeLauncher>();
        desktop.clipboard = std::make_shared<FakeClipboard>();
        desktop.keys = std::make_shared<FakeKeyInjector>();
        desktop.players = std::make_shared<FakeMediaPlayers>();
        desktop.audio = std::make_shared<FakeAudioOutput>();
        desktop.displays = std::make_shared<FakeDdcDisplays>();
        desktop.inhibitor = std::make_shared<FakeIdleInhibitor>();
        desktop.power = PowerCommands(QStringLiteral("/bin/true"), Environment::inherited()); // never the real commands
        // Finds a file for any id. Which apps count as missing is decided separately, by
        // isInstalled below.
        desktop.findApp = [](const QString &id) -> std::optional<QString> {
            return QStringLiteral("/usr/share/applications/%1.desktop").arg(id);
        };
        // A bookmark is taken to be the path itself in UTF-8, so a test can write a plain path
        // where a bookmark is expected.
        desktop.resolveFile = [](const QByteArray &bookmark) -> std::optional<QString> {
            return QString::fromUtf8(bookmark);
        };
        // Returns at once, so code that pauses through it costs a test no real time.
        desktop.sleeper = [](std::chrono::milliseconds) {};

        DeckConditions conditions;
        // True just when there is a battery and it is not plugged in, as in the default reading.
        // It reads the current target, so a "stats" command changes the answer.
        conditions.isOnBattery = [this] { return m_readers.target().battery && !m_readers.target().battery->plugged; };
        conditions.hasNetwork = [] { return true; };
        conditions.canReadGPU = [this] { return m_readers.target().gpu.has_value(); };
        conditions.isInstalled = [this](const QString &bundleID) { return !m_missingApps.contains(bundleID); };
        conditions.fileExists = [](const QByteArray &) { return true; };
        conditions.hasSwitchableMonitor = [] { return true; };
        conditions.now = [this] { return m_clock.now(); };

        AppCore::Environment env;
        env.dataFolder = data;
        // The core gets plain pointers to the clock, the readers and the translations. The first
        // two are members declared before it, and the caller keeps the tables alive.
        env.clock = &m_clock;
        env.identity = ComputerIdentity(QStringLiteral("C0FFEE00-1111-2222-3333-444455556666"), QStringLiteral("Mac de Teste"),
                                        std::nullopt);
        env.desktop = std::move(desktop);
        env.readers = &m_readers;
        env.conditions = std::move(conditions);
        env.serverOptions.firstPort = port;
        // The same first and last port leave the server no range to move through, so a test that
        // names a port gets that one or a failure.
        env.serverOptions.lastPort = port;
        env.serverOptions.address = host;
        env.webRoot = web;
        env.os = QStringLiteral("linux");
        env.version = QStringLiteral(BRIMTILE_VERSION);
        env.language = QStringLiteral("pt-BR");
        env.translations = &translations;
        m_core = std::make_unique<AppCore>(std::move(env));
        if (desk)
            m_desk = std::make_unique<DeskDriver>(*m_core, m_clock);

        const Router *router = &m_core->router();
        // Puts respond() in front of the router, which lets the deck log each request and replace
        // the outcome of action runs.
        m_core->server().setResponder([this, router](const HTTPRequest &request, const QHostAddress &peer, HTTPConnection::Reply reply) {
            respond(*router, request, peer, std::move(reply));
        });
        connect(&m_core->server(), &Server::statusChanged, this, [this] {
            const ServerStatus status = m_core->server().status();
            // The flag keeps the listening line to one, even if the status changes again while
            // running. The port is the one in the status, which matters when none was asked for.
            if (status.isRunning() && !m_announced) {
                m_announced = true;
                write({{"event", "listening"}, {"port", status.port}});
            } else if (status.kind == ServerStatus::Kind::Failed) {
                // Goes to standard error because standard output carries JSON lines that the test
                // parses.
                std::fprintf(stderr, "brimtile-testdeck: cannot listen on port %u\n", unsigned(m_core->server().options().firstPort));
                QCoreApplication::exit(2);
            }
        });
    }

    void start() { m_core->start(); }
    AppCore &core() { return *m_core; }

    // One command line; the reply line.
    void command(const QByteArray &line)
    {
        // A line that is not a JSON object gets no reply, as there is no id to answer to.
        const auto msg = parseJson(line);
        if (!msg || !msg->is_object())
            return;
        // Echoed as it came, of whatever type, so the sender can match replies to commands; null
        // when left out.
        const Json id = msg->contains("id") ? (*msg)["id"] : Json();
        Json reply = Json::object();
        reply["id"] = id;
        std::string error;
        Json result = run(*msg, error);
        if (!error.empty()) {
            reply["ok"] = false;
            reply["error"] = error;
        } else {
            reply["ok"] = true;
            // The result's members are laid beside id and ok, not nested: {"found":true} for id 3
            // becomes {"id":3,"ok":true,"found":true}. With an error the result is dropped.
            for (auto it = result.begin(); it != result.end(); ++it)
                reply[it.key()] = it.value();
        }
        write(reply);
    }

private:
    static void write(const Json &json)
    {
        const std::string text = encodeJson(json) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Standard output to a pipe is buffered in blocks, so without the flush the test would
        // wait for a line still held here.
        std::fflush(stdout);
    }

    // Logs the request, then either hands it to the router or, for a run of a known action by a
    // paired device, applies what "actionResult" set. A run without a token or of an unknown
    // action goes straight to the router, which gives its own answer, and is not counted as a run.
    void respond(const Router &router, const HTTPRequest &request, const QHostAddress &peer, HTTPConnection::Reply reply)
    {
        m_served.push_back({{"method", request.method.toStdString()}, {"path", request.path.toStdString()}});
        std::optional<LocalNetwork::Host> host;
        if (!peer.isNull())
            host = LocalNetwork::Host::fromAddress(peer);
        // The id is one path segment: "/api/v1/actions/abc/run" gives "abc", while an id with a
        // slash in it does not match.
        static const QRegularExpression runPath(QStringLiteral("^/api/v1/actions/([^/]+)/run$"));
        const auto match = runPath.match(request.path);
        if (request.method == QLatin1String("POST") && match.hasMatch() && isAuthorized(request)
            && m_core->actions().action(match.captured(1))) {
            const QString actionID = match.captured(1);
            // An action with nothing set gets the defaults, no failure and no delay.
            const RunResult result = m_results.value(actionID);
            // Holds copies of the request and the result, since a delayed run outlives this call
            // and its references. The router belongs to the core and can stay a reference. Mutable
            // lets the reply be moved out when it is used.
            auto finish = [this, &router, request, host, actionID, result, reply = std::move(reply)]() mutable {
                // Noted when the run finishes, not when it is asked for, and for failures too.
                // During a delay "runs" does not list it yet.
                m_runs.push_back(actionID.toStdString());
                if (result.failure) {
                    const bool unavailable = result.failure->kind == ActionFailure::Kind::Unavailable;
                    reply(HTTPResponse::error(unavailable ? QStringLiteral("unavailable") : QStringLiteral("action_failed"),
                                              result.failure->message, unavailable ? 503 : 500));
                    return;
                }
                router.handle(request, host, std::move(reply));
            };
            // With the deck as context, a run still waiting is dropped when the deck is destroyed.
            if (result.delayMs > 0)
                QTimer::singleShot(result.delayMs, this, std::move(finish));
            else
                finish();
            return;
        }
        router.handle(request, host, std::move(reply));
    }

    // Takes the token after "Bearer " (7 characters) in the header, so "Bearer abc" gives "abc";
    // without such a header it takes the query's token. An empty token is refused before any
    // lookup, and the others must belong to a paired device.
    bool isAuthorized(const HTTPRequest &request)
    {
        QString token;
        if (const auto auth = request.header(QStringLiteral("authorization")); auth && auth->startsWith(QLatin1String("Bearer ")))
            token = auth->mid(7);
        else
            token = request.query.value(QStringLiteral("token"));
        return !token.isEmpty() && m_core->pairing().device(token).has_value();
    }

    // Carries out one command and returns the members of its reply. A non-empty error turns the
    // reply into a failure, so the value returned along with it does not matter. Lookups that find
    // nothing are mostly answers, not errors, as with "found" below.
    Json run(const Json &msg, std::string &error)
    {
        const std::string cmd = msg.value("cmd", std::string());
        Pairing &pairing = m_core->pairing();
        DeckSettings &settings = m_core->settings();
        if (cmd == "desk") {
            if (!m_desk) {
                error = "started without --desk";
                return Json::object();
            }
            // The whole message goes on, since the driver reads its "op" and arguments from the
            // same object.
            return m_desk->run(msg, error);
        }
        if (cmd == "requests") {
            Json list = Json::array();
            for (const auto &r : pairing.requests())
                list.push_back({{"id", r.id.toStdString()}, {"deviceId", r.deviceID.toStdString()},
                                {"deviceName", r.deviceName.toStdString()}, {"platform", r.platform.toStdString()},
                                {"status", statusName(r.status)}});
            return {{"requests", list}};
        }
        if (cmd == "approve" || cmd == "deny") {
            const QString requestID = str(msg, "requestId");
            bool found = false;
            // Looks among the pending requests alone, so one already decided gives found false and
            // is left as it is.
            for (const auto &r : pairing.pendingRequests())
                found = found || r.id == requestID;
            if (found)
                cmd == "approve" ? pairing.approve(requestID) : pairing.deny(requestID);
            return {{"found", found}};
        }
        if (cmd == "advanceClock") {
            // Fractions of a second count: 1.5 shifts by 1500 ms. The shift runs the calls that
            // came due before it returns; expiring the requests right after means the reply comes
            // once outdated ones have been dealt with.
            m_clock.shift(std::chrono::milliseconds(static_cast<qint64>(number(msg, "seconds").value_or(0) * 1000)));
            pairing.expireRequests();
            return Json::object();
        }
        // Not a plain read: each call renews the secret and returns the new value.
        if (cmd == "code")
            return {{"code", pairing.renewSecret().value.toStdString()}};
        if (cmd == "devices") {
            Json list = Json::array();
            for (const auto &d : pairing.devices())
                list.push_back({{"id", d.id.toStdString()}, {"name", d.name.toStdString()}, {"platform", d.platform.toStdString()}});
            return {{"devices", list}};
        }
        if (cmd == "removeDevice") {
            pairing.remove(str(msg, "deviceId"));
            return Json::object();
        }
        if (cmd == "stats") {
            const Json stats = msg.value("stats", Json::object());
            // The readers are set as well as the event sent, so that decks see the numbers at once
            // and the feed's later readings agree with them.
            m_readers.set(statsFromJson(stats));
            m_core->events().sendStats(statsFromJson(stats).toJson());
            return Json::object();
        }
        if (cmd == "feed") {
            // Encoded again because the store takes the raw body of a post, the form in which it
            // would arrive over HTTP.
            const QByteArray body = QByteArray::fromStdString(encodeJson(msg.value("post", Json::object())));
            switch (m_core->feeds().apply(body)) {
            case FeedStore::PostResult::Accepted: return {{"result", "accepted"}};
            case FeedStore::PostResult::Rejected: return {{"result", "rejected"}};
            case FeedStore::PostResult::TooManySources: return {{"result", "tooManySources"}};
            }
            return Json::object();
        }
        if (cmd == "feedToken") {
            const QString token = randomToken(32);
            // The store is handed the hash; the token itself is given out in this reply alone.
            m_core->feeds().setPendingHash(sha256Hex(token));
            m_core->feeds().save();
            return {{"token", token.toStdString()}};
        }
        if (cmd == "actionResult") {
            RunResult result;
            result.delayMs = static_cast<int>(number(msg, "delayMs").value_or(0));
            if (msg.contains("failure") && msg["failure"].is_object()) {
                const Json &f = msg["failure"];
                const QString message = str(f, "message");
                // Any kind other than "unavailable" counts as failed. With kind "unavailable" and
                // delayMs 250, each run of that action is answered with 503 after 250 ms.
                result.failure = str(f, "kind") == QLatin1String("unavailable") ? ActionFailure::unavailable(message)
                                                                                 : ActionFailure::failed(message);
            }
            // Replaces what was set before and holds for every later run, so sending the command
            // without failure or delay restores normal runs.
            m_results.insert(str(msg, "actionId"), result);
            return Json::object();
        }
        if (cmd == "runs")
            return {{"runs", m_runs}};
        if (cmd == "keepAwake") {
            // The fake inhibitor answers at once.
            bool changed = false;
            // The callback writes to a local variable by reference, which works because it is
            // called before this function returns.
            m_core->keepAwake().setActive(msg.value("active", false), [&](bool ok) { changed = ok; });
            return {{"active", m_core->keepAwake().isActive()}, {"accepted", changed}};
        }
        if (cmd == "renameAction") {
            std::optional<Action> action = m_core->actions().action(str(msg, "actionId"));
            if (!action) {
                error = "no such action";
                return {};
            }
            // Changes a copy; the new label takes effect through update(), whose outcome is the
            // reply.
            action->label = str(msg, "label");
            return {{"renamed", m_core->actions().update(*action)}};
        }
        if (cmd == "setInstalled") {
            const QString app = str(msg, "app");
            if (msg.value("installed", true))
                m_missingApps.remove(app);
            else
                m_missingApps.insert(app);
            // The set of missing apps is a plain member that signals nothing, so visibility has to
            // be worked out again by hand.
            m_core->visibility().refresh();
            return Json::object();
        }
        if (cmd == "setShow") {
            const auto show = DeckSettings::showFromRawValue(str(msg, "value"));
            if (!show) {
                error = "unknown show value";
                return {};
            }
            settings.setShow(*show, str(msg, "key"));
            return Json::object();
        }
        if (cmd == "setSetting") {
            const std::string name = msg.value("name", std::string());
            const Json value = msg.value("value", Json());
            // Each name is tied to its type, so a known setting with a value of the wrong type
            // falls through to the error. The battery warning takes whole numbers: 20 passes, 20.5
            // does not.
            if (name == "memoryLegend" && value.is_boolean())
                settings.setMemoryLegend(value.get<bool>());
            else if (name == "diskShowsUsed" && value.is_boolean())
                settings.setDiskShowsUsed(value.get<bool>());
            else if (name == "networkInBits" && value.is_boolean())
                settings.setNetworkInBits(value.get<bool>());
            else if (name == "batteryWarning" && value.is_number_integer())
                settings.setBatteryWarning(value.get<qint64>());
            else
                error = "unknown setting or wrong value";
            return Json::object();
        }
        if (cmd == "setSpan") {
            settings.setSpan(static_cast<qint64>(number(msg, "value").value_or(1)), str(msg, "key"));
            return Json::object();
        }
        if (cmd == "setGroupOptions") {
            Json options = msg.value("options", Json::object());
            // Members left out keep their defaults.
            Json merged = settings.groupOptions(str(msg, "group")).toJson();
            for (auto it = options.begin(); it != options.end(); ++it)
                merged[it.key()] = it.value();
            // Decoded before anything is stored, so a bad value leaves the group's options
            // unchanged.
            const auto decoded = DeckSettings::GroupOptions::fromJson(merged);
            if (!decoded) {
                error = "bad group options: " + decoded.error().message.toStdString();
                return {};
            }
            settings.setGroupOptions(*decoded, str(msg, "group"));
            return Json::object();
        }
        if (cmd == "streams")
            return {{"count", m_core->events().streamCount()}};
        if (cmd == "layout") {
            // Reads the stored file instead of asking the store, so a test sees what has reached
            // the disk. The reply is the file's text, not parsed JSON, or null when it cannot be
            // opened.
            QFile file(m_core->layouts().filePath(str(msg, "deviceId")));
            if (!file.open(QIODevice::ReadOnly))
                return {{"layout", nullptr}};
            return {{"layout", file.readAll().toStdString()}};
        }
        if (cmd == "served")
            return {{"served", m_served}};
        if (cmd == "listener") {
            const ServerStatus status = m_core->server().status();
            return {{"running", status.isRunning()}, {"port", status.port}, {"connections", m_core->server().connectionCount()}};
        }
        error = "unknown command " + cmd;
        return {};
    }

    // The order of these members matters. The readers refer to the clock, the core to both and the
    // desk driver to the core, and destruction runs in reverse, so each goes before what it uses.
    ShiftableClock m_clock;
    SteadyReaders m_readers;
    std::unique_ptr<AppCore> m_core;
    std::unique_ptr<DeskDriver> m_desk;
    bool m_announced = false;
    QHash<QString, RunResult> m_results;
    QSet<QString> m_missingApps; // bundle ids the fake desktop does not have
    // This list and the one below grow for the life of the process and no command clears them, so
    // a test compares with an earlier reading.
    Json m_runs = Json::array();
    Json m_served = Json::array();
};

} // namespace

// Builds the application object and the translations first, then the deck over them, and last
// connects the input. The deck is destroyed before the translation tables it points to.
int main(int argc, char **argv)
{
    bool desk = false;
    // Read from the raw arguments because the kind of application has to be known before Qt can
    // parse anything. Windows need a QApplication; without them the core application runs with no
    // display.
    for (int i = 1; i + 1 < argc; i += 2)
        desk = desk || (std::string_view(argv[i]) == "--desk" && std::string_view(argv[i + 1]) == "1");
    std::unique_ptr<QCoreApplication> application = desk ? std::make_unique<QApplication>(argc, argv)
                                                         : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("brimtile-testdeck"));
    // The deck's answers in the words the app gives a Portuguese desktop.
    const TranslationTables translations(resourcesDir());
    Translator translator(QString::fromLatin1(Translations::kInterfaceLanguage), translations);
    QCoreApplication::installTranslator(&translator);
    QString web;
    QString data;
    quint16 port = 0;
    QHostAddress host(QHostAddress::LocalHost);
    const QStringList args = QCoreApplication::arguments();
    // Arguments are taken in pairs of key and value, so a last key without a value is ignored, as
    // are unknown keys with their values.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &key = args.at(i);
        const QString &value = args.at(i + 1);
        if (key == QLatin1String("--web"))
            web = value;
        else if (key == QLatin1String("--data"))
            data = value;
        else if (key == QLatin1String("--port"))
            port = static_cast<quint16>(value.toUInt());
        else if (key == QLatin1String("--host"))
            host = QHostAddress(value);
        else if (key == QLatin1String("--desk"))
            continue;
    }
    // An address that cannot be parsed is null and refused here, as is one beyond this computer,
    // such as 0.0.0.0. The port may be left out, but both folders are required.
    if (web.isEmpty() || data.isEmpty() || host.isNull() || !host.isLoopback()) {
        std::fprintf(stderr, "usage: brimtile-testdeck --web <folder> --data <folder> [--port N] [--host <loopback address>]\n");
        return 64;
    }

    TestDeck deck(web, data, port, host, desk, translations);
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [] { QCoreApplication::quit(); });

    // Commands arrive as lines on standard input; its end quits.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // 0 is the end of the input and a negative number a failed read. The notifier is switched
        // off because a descriptor at its end stays readable and would keep firing until the loop
        // stops.
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        // One read may bring several commands or part of one: after {"id":1} with its newline and
        // {"id":2, the first is run and the rest waits for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            // Removed before the command runs, since a desk command waits in the event loop and
            // this handler may be entered again; the line must not be found twice.
            pending.remove(0, end + 1);
            deck.command(line);
        }
    });

    // Comes after the handlers are connected, so that a test which answers the listening line at
    // once is heard.
    deck.start();
    return QCoreApplication::exec();
}
