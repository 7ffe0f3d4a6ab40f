#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "pairing/computeridentity.h"
#include "http/httprequest.h"
#include "http/httpresponse.h"
#include "http/localnetwork.h"

namespace brimtile {

class ActionRunner;
class ActionStore;
class DeckVisibility;
class FeedStore;
class LayoutStore;
class Pairing;
class SystemMonitor;
struct Action;

// The whole deck-facing surface: the local-network guard, CORS preflight,
// the JSON API under /api/v1 and the deck's static files. It keeps no state
// of its own; every answer is read from the objects it is given, at the
// moment of the request.
class Router final {
public:
    using Reply = std::function<void(HTTPResponse)>;

    struct Parts {
        ComputerIdentity identity;
        Pairing *pairing = nullptr;
        ActionStore *actions = nullptr;
        LayoutStore *layouts = nullptr;
        ActionRunner *runner = nullptr;
        FeedStore *feeds = nullptr;
        DeckVisibility *visibility = nullptr;
        SystemMonitor *monitor = nullptr;
        std::optional<QString> webRoot; // the deck web app's folder
        QString os;                     // "linux", "macos", …
        QString version;                // the app's version
    };

    // The seconds between two stats events, as decks are told.
    static constexpr int kStatsInterval = 2;
    // The largest feed post accepted.
    static constexpr qsizetype kMaxFeedBytes = 16384;

    explicit Router(Parts parts);

    // Answers one request from the given peer (none when the connection does
    // not know it). The reply comes at once, except for an action run, whose
    // reply waits for the action; reply is always called exactly once.
    void handle(const HTTPRequest &request, const std::optional<LocalNetwork::Host> &peer, Reply reply) const;

    // The deck's answer for one action of the list.
    Json actionInfo(const Action &action, bool hidden, bool off) const;

    static QString contentType(const QString &path);

    const Parts &parts() const { return m_parts; }

private:
    void api(const HTTPRequest &request, const QString &address, Reply reply) const;
    std::optional<QString> authorizedDevice(const HTTPRequest &request) const;
    HTTPResponse info() const;
    HTTPResponse pair(const HTTPRequest &request, const QString &address) const;
    HTTPResponse pairStatus(const QString &requestID) const;
    HTTPResponse actionList() const;
    void run(const QString &actionID, Reply reply) const;
    HTTPResponse widgetList() const;
    HTTPResponse postFeed(const HTTPRequest &request) const;
    HTTPResponse eventStream(const QString &deviceID) const;
    HTTPResponse readLayout(const QString &deviceID) const;
    HTTPResponse writeLayout(const HTTPRequest &request, const QString &deviceID) const;
    HTTPResponse staticFile(const HTTPRequest &request) const;

    Parts m_parts;
};

} // namespace brimtile
