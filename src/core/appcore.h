#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "base/iconcatalog.h"
#include "actions/actionrunner.h"
#include "actions/actionstore.h"
#include "actions/keepawake.h"
#include "actions/keypresser.h"
#include "actions/layoutstore.h"
#include "actions/monitorinput.h"
#include "feeds/feedpacer.h"
#include "feeds/feedstore.h"
#include "feeds/statsfeed.h"
#include "feeds/systemmonitor.h"
#include "pairing/computeridentity.h"
#include "deck/deckconditions.h"
#include "deck/decksettings.h"
#include "deck/deckvisibility.h"
#include "pairing/pairing.h"
#include "api/router.h"
#include "http/server.h"
#include "platform/desktopservices.h"

namespace brimtile {

class Clock;
class NetworkLink;
class ServicePublisher;
class SystemReaders;
class TranslationTables;

// Every long-lived object of the deck server, built once in a fixed order and
// wired through their callbacks: the desktop services, identity, pairing,
// actions and layouts, keep-awake, the key presser and the monitor input, the
// runner, the system monitor and stats feed, the feed
// store, deck settings and visibility, the listener with its event hub, the
// router and the feed pacer. The app entry builds one over the live platform;
// tests and the deck's browser tests build one over fakes.
class AppCore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppCore)
public:
    struct Environment {
        // The data folder, or nothing while storage is off (everything stays
        // in memory).
        std::optional<QString> dataFolder;
        Clock *clock = nullptr; // required: the clock of the whole graph
        ComputerIdentity identity{QString(), QString(), std::nullopt};
        // The desktop facilities; the core owns them and lends them out.
        DesktopServices desktop;
        const SystemReaders *readers = nullptr;
        // The network link that the live conditions ask.
        NetworkLink *network = nullptr;
        // The tests behind "when available"; nothing: the live ones of
        // DeckConditions::live over the system monitor, the monitor input and the network link (which must then be given).
        std::optional<DeckConditions> conditions;
        ServicePublisher *publisher = nullptr; // none: not announced
        Server::Options serverOptions;
        std::optional<QString> webRoot;
        QString os;
        QString version;
        QString language;
        // The translation tables that name the built-in buttons in language
        // (required; they must outlive the core).
        const TranslationTables *translations = nullptr;
    };

    explicit AppCore(Environment environment, QObject *parent = nullptr);
    ~AppCore() override;

    // Starts listening (first free port of the range).
    void start();

    // Writes whatever is waiting to be saved (feeds within their save delay,
    // any store whose save failed). Returns false when something still fails.
    bool flush();

    // True while at least one deck listens to the event stream.
    bool isDeckWatching() const { return m_server->events().hasStreams(); }

    const ComputerIdentity &identity() const { return m_identity; }
    // The session's language ("en"): the one the built-in buttons' labels
    // are made in. The windows and the deck speak the interface language
    // (Translations::kInterfaceLanguage) whatever it is.
    const QString &language() const { return m_env.language; }
    Pairing &pairing() { return *m_pairing; }
    ActionStore &actions() { return *m_actions; }
    const IconCatalog &icons() const { return m_icons; }
    LayoutStore &layouts() { return *m_layouts; }
    // The desktop services: the one clipboard and launcher of the app among them.
    const DesktopServices &desktop() const { return m_env.desktop; }
    ActionRunner &runner() { return *m_runner; }
    KeepAwake &keepAwake() { return *m_keepAwake; }
    KeyPresser &keyPresser() { return *m_keyPresser; }
    MonitorInput &monitorInput() { return *m_monitorInput; }
    SystemMonitor &monitor() { return *m_monitor; }
    FeedStore &feeds() { return *m_feeds; }
    DeckSettings &settings() { return *m_settings; }
    DeckVisibility &visibility() { return *m_visibility; }
    Server &server() { return *m_server; }
    EventHub &events() { return m_server->events(); }
    const Router &router() const { return *m_router; }
    FeedPacer &pacer() { return *m_pacer; }

private:
    std::optional<QString> fileURL(const QString &name) const;
    void wire();

    Environment m_env;
    ComputerIdentity m_identity;
    IconCatalog m_icons;
    std::unique_ptr<Pairing> m_pairing;
    std::unique_ptr<ActionStore> m_actions;
    std::unique_ptr<LayoutStore> m_layouts;
    std::unique_ptr<KeepAwake> m_keepAwake;
    std::unique_ptr<KeyPresser> m_keyPresser;
    std::unique_ptr<MonitorInput> m_monitorInput;
    std::unique_ptr<ActionRunner> m_runner;
    std::unique_ptr<SystemMonitor> m_monitor;
    std::unique_ptr<StatsFeed> m_stats;
    std::unique_ptr<FeedStore> m_feeds;
    std::unique_ptr<DeckSettings> m_settings;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<DeckVisibility> m_visibility;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<FeedPacer> m_pacer;
};

} // namespace brimtile
