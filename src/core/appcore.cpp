/*
 * Builds the deck server's objects in dependency order and connects them. Changes in the stores
 * flow out to listening decks through the server's event hub, while requests come in through the
 * server's responder and go to the router. The constructor only builds and wires; listening begins
 * with start(), and flush() is the one place that asks the stores to write what is still waiting.
 */
#include "core/appcore.h"

#include <QCoreApplication>
#include <QDir>

#include "base/clock.h"
#include "base/logging.h"

namespace brimtile {

// m_env is declared first in the class, so it is filled before m_identity is copied out of it. The
// environment parameter is already moved from by then and must not be read.
AppCore::AppCore(Environment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_identity(m_env.identity)
    , m_icons(IconCatalog::bundled())
{
    Q_ASSERT(m_env.clock);
    Q_ASSERT(m_env.translations);
    Clock &clock = *m_env.clock;

    m_pairing = std::make_unique<Pairing>(fileURL(QStringLiteral("devices.json")), clock);
    m_actions = std::make_unique<ActionStore>(fileURL(QStringLiteral("actions.json")), clock,
                                              ActionStore::defaults(m_env.language, *m_env.translations),
                                              m_env.language, ActionStore::bundledResources(m_icons, *m_env.translations));
    m_layouts = std::make_unique<LayoutStore>(fileURL(QStringLiteral("layouts")));
    const DesktopServices &desktop = m_env.desktop;
    m_keepAwake = std::make_unique<KeepAwake>(desktop.inhibitor);
    m_keyPresser = std::make_unique<KeyPresser>(desktop.keys, desktop.remoteKeys, clock);
    m_monitorInput = std::make_unique<MonitorInput>(desktop.displays, desktop.sleeper);
    // The runner borrows the three parts built just above. It is declared after them in the class,
    // so it is also destroyed before them; keep both orders in step.
    m_runner = std::make_unique<ActionRunner>(ActionRunner::Parts{desktop, *m_keepAwake, *m_keyPresser, *m_monitorInput},
                                              clock);
    m_monitor = std::make_unique<SystemMonitor>(*m_env.readers, clock);
    m_stats = std::make_unique<StatsFeed>(clock, [monitor = m_monitor.get()] { return monitor->read(); });
    m_feeds = std::make_unique<FeedStore>(fileURL(QStringLiteral("feeds.json")), clock, m_icons);
    m_settings = std::make_unique<DeckSettings>(fileURL(QStringLiteral("settings.json")), clock);

    Server::Options options = m_env.serverOptions;
    // A record supplied by the caller is used whole, not merged; the identity's own entries fill
    // in only when there is none.
    if (options.txtRecord.empty()) {
        for (const auto &[key, value] : m_identity.txtRecord())
            options.txtRecord.emplace_back(key.toUtf8(), value.toUtf8());
    }
    m_server = std::make_unique<Server>(std::move(options), clock, m_env.publisher);
    // Conditions given by the caller are kept, and then no network link is needed.
    if (!m_env.conditions) {
        Q_ASSERT(m_env.network);
        m_env.conditions = DeckConditions::live(clock, *m_monitor, *m_monitorInput, *m_env.network);
    }
    m_visibility = std::make_unique<DeckVisibility>(*m_settings, *m_actions, *m_feeds, *m_env.conditions);
    // The visibility is built over the settings, so the settings can get their kind lookup only
    // afterwards. Until then no action kind is known, and an openApp button would default to
    // always instead of whenAvailable.
    m_settings->setActionKind(m_visibility->actionKindLookup());

    m_router = std::make_unique<Router>(Router::Parts{
        m_identity,
        m_pairing.get(),
        m_actions.get(),
        m_layouts.get(),
        m_runner.get(),
        m_keepAwake.get(),
        m_feeds.get(),
        m_visibility.get(),
        m_monitor.get(),
        m_env.webRoot,
        m_env.os,
        m_env.version,
    });

    // The callbacks hold raw pointers to the feed store and the hub. That works because the pacer
    // is the last member declared and so the first destroyed.
    FeedStore *feeds = m_feeds.get();
    EventHub *hub = &m_server->events();
    m_pacer = std::make_unique<FeedPacer>(
        clock,
        [feeds](const QString &sourceId) { return feeds->info(sourceId); },
        [hub](const FeedInfo &info) { hub->sendFeed(info.toJson()); });

    wire();
}

// The members are destroyed after this body but before QObject drops the connections made with
// this as context. Without the explicit disconnect, a signal sent during that time would run a
// lambda whose captured pointers may already dangle.
AppCore::~AppCore()
{
    // The stores go one by one: none may reach a part already gone.
    for (QObject *store : std::initializer_list<QObject *>{m_pairing.get(), m_actions.get(), &keepAwake(), m_feeds.get(),
                                                           m_settings.get(), m_visibility.get()})
        store->disconnect(this);
}

// Returns a plain path: folder "/data" and name "feeds.json" give "/data/feeds.json". With storage
// off the nullopt goes on to the stores, which then stay in memory.
std::optional<QString> AppCore::fileURL(const QString &name) const
{
    if (!m_env.dataFolder)
        return std::nullopt;
    return QDir(*m_env.dataFolder).filePath(name);
}

void AppCore::wire()
{
    EventHub *hub = &m_server->events();
    DeckVisibility *visibility = m_visibility.get();
    ActionStore *actions = m_actions.get();
    FeedPacer *pacer = m_pacer.get();
    LayoutStore *layouts = m_layouts.get();
    StatsFeed *stats = m_stats.get();

    stats->setSend([hub](const Stats &reading) { hub->sendStats(reading.toJson()); });
    // The hub decides when the stats feed runs; the feed itself only pushes its readings back
    // through the send callback above.
    hub->setStatsControl(EventHub::StatsControl{
        [stats] { stats->start(); },
        [stats] { stats->stop(); },
        [stats]() -> std::optional<Json> {
            if (const auto &latest = stats->latest())
                return latest->toJson();
            return std::nullopt;
        },
    });

    // Connected before the first refresh, so that a change signalled by that refresh still reaches
    // the hub.
    connect(visibility, &DeckVisibility::widgetsChanged, this, [hub] { hub->sendWidgets(); });
    visibility->refresh();

    const auto widgetsChanged = [hub, visibility] {
        hub->sendWidgets();
        visibility->refresh();
    };
    // The conditions are plain functions that signal nothing, so a pulled battery plug or a lost
    // network is noticed only when something asks again.
    hub->setOnReading([visibility] { visibility->refresh(); });
    connect(m_settings.get(), &DeckSettings::changed, this, widgetsChanged);
    connect(actions, &ActionStore::changed, this, [hub](qint64 revision) { hub->sendActions(revision); });
    KeepAwake *keepAwake = &this->keepAwake();
    connect(keepAwake, &KeepAwake::isActiveChanged, this, [hub, actions, keepAwake] {
        // Read once, so that every keep-awake button gets the same state, however many there are.
        const bool active = keepAwake->isActive();
        for (const Action &action : actions->actions()) {
            if (action.kind.is(Action::Kind::Case::keepAwake))
                hub->sendState(action.id, active);
        }
    });
    connect(m_feeds.get(), &FeedStore::feedChanged, this, [pacer, visibility](const FeedSource &source) {
        pacer->feedChanged(source.id);
        visibility->refresh();
    });
    connect(m_feeds.get(), &FeedStore::widgetsChanged, this, [widgetsChanged, pacer] {
        pacer->forgetRemoved();
        widgetsChanged();
    });
    connect(m_pairing.get(), &Pairing::deviceRemoved, this, [hub, layouts](const QString &deviceID) {
        // A removed device also loses its layout; a replaced one, below, keeps it because its id
        // stays in use.
        hub->revoke(deviceID);
        layouts->remove(deviceID);
    });
    // The old token's streams end quietly: the device itself is still paired.
    connect(m_pairing.get(), &Pairing::deviceReplaced, this, [hub](const QString &deviceID) { hub->closeStreams(deviceID); });

    // The one flush at quit: whatever waits to be saved gets written.
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (!flush())
                qCWarning(lcData) << "some data could not be saved before quitting";
        });
    }

    const Router *router = m_router.get();
    m_server->setResponder([router](const HTTPRequest &request, const QHostAddress &peer, HTTPConnection::Reply reply) {
        std::optional<LocalNetwork::Host> host;
        // A null peer address reaches the router as no host.
        if (!peer.isNull())
            host = LocalNetwork::Host::fromAddress(peer);
        router->handle(request, host, std::move(reply));
    });
}

void AppCore::start()
{
    m_server->start();
}

bool AppCore::flush()
{
    // Each flush() stands left of the && so that an earlier failure cannot skip it: if the feeds
    // fail, pairing is still written and ok stays false.
    bool ok = m_feeds->flush();
    ok = m_pairing->flush() && ok;
    ok = m_actions->flush() && ok;
    ok = m_settings->flush() && ok;
    return ok;
}

} // namespace brimtile
