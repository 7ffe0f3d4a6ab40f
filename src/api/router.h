#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "pairing/computeridentity.h"
#include "http/httprequest.h"
#include "http/httpresponse.h"
#include "http/localnetwork.h"
#include "base/result.h"

namespace brimtile {

class ActionRunner;
class ActionStore;
class DeckVisibility;
class FeedStore;
class KeepAwake;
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
        const KeepAwake *keepAwake = nullptr;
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

    // The deck's answer for a failure: the HTTP status and error code of its
    // kind (a finer code of the error wins) with its message.
    static HTTPResponse errorResponse(const Error &error);

    const Parts &parts() const { return m_parts; }

private:
    // One request on its way through the API.
    struct Call {
        const HTTPRequest &request;
        QString address; // the peer, "local" when unknown
        QString part;    // what the route's "*" matched
        QString device;  // the paired device, for routes that need one
    };
    using Answer = Result<HTTPResponse>;
    // One API route: the method, the path with at most one "*" standing for
    // a part (which may be empty, and may hold "/"), whether a paired device
    // must ask, and the answer, given at once or later through the reply.
    struct Route {
        QLatin1String method;
        QLatin1String pattern;
        bool needsDevice = false;
        std::function<void(const Router &, const Call &, Reply)> answer;
    };
    static std::vector<Route> makeRoutes();
    // The part of path that the pattern's "*" matches (empty for a pattern
    // without one), or nothing when the path does not match.
    static std::optional<QString> match(QLatin1String pattern, const QString &path);

    void api(const HTTPRequest &request, const QString &address, Reply reply) const;
    std::optional<QString> authorizedDevice(const HTTPRequest &request) const;
    Answer info() const;
    Answer pair(const HTTPRequest &request, const QString &address) const;
    Answer pairStatus(const QString &requestID) const;
    Answer unpair(const QString &deviceID) const;
    Answer actionList() const;
    void run(const QString &actionID, Reply reply) const;
    Answer widgetList() const;
    Answer postFeed(const HTTPRequest &request) const;
    Answer eventStream(const QString &deviceID) const;
    Answer readLayout(const QString &deviceID) const;
    Answer writeLayout(const HTTPRequest &request, const QString &deviceID) const;
    Answer staticFile(const HTTPRequest &request) const;

    Parts m_parts;
    std::vector<Route> m_routes;
};

} // namespace brimtile
