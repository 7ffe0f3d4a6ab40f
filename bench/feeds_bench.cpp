// Prints how long the feeds and stats work takes, one figure per line:
//   name  median  p99  target
// Rerun after a change and compare.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include "measure.h"
#include "feeds/feedstore.h"
#include "feeds/systemmonitor.h"
#include "platform/fake/fakeclock.h"
#include "platform/systemreaders.h"
#include "base/tokens.h"

using namespace brimtile;
using bench::measure;

namespace {

// Ten event streams: each a socket pair whose far end is drained so that
// writes never block.
struct Streams {
    Streams()
    {
        for (auto &pair : fds) {
            // SOCK_NONBLOCK applies to both ends. The reading end needs it too: it lets the drain
            // loop in fanOut() stop at an empty socket instead of hanging.
            socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair);
        }
    }
    // The object owns its twenty descriptors and closes them here, so it must not be copied: two
    // objects would close the same numbers.
    ~Streams()
    {
        for (auto &pair : fds) {
            ::close(pair[0]);
            ::close(pair[1]);
        }
    }
    // Writes one frame to each stream and drains it at once, on the same thread. The time measured
    // therefore includes the reads as well as the writes.
    void fanOut(const std::string &frame)
    {
        char sink[65536];
        for (auto &pair : fds) {
            if (::write(pair[0], frame.data(), frame.size()) < 0)
                std::perror("write");
            // Read until the socket is empty, when read() returns -1. Leftover bytes would pile up
            // over the rounds until the buffer was full and writes failed.
            while (::read(pair[1], sink, sizeof sink) > 0) {
            }
        }
    }
    int fds[10][2];
};

// Builds the largest body of whole items that stays within 16384 bytes. An item takes just under
// 300 bytes, so a little over fifty fit.
std::string sixteenKiBPost()
{
    const std::string head = R"({"source":"big","title":"Big source","group":{"id":"g","title":"Group","icon":"bolt"},)"
                             R"("activity":{"id":"session-1","state":"working","label":"Working hard","ttl":900,"at":1},"items":[)";
    std::string items;
    for (int n = 0;; ++n) {
        const std::string item = std::string(n ? "," : "") + R"({"id":"item-)" + std::to_string(n) + R"(","kind":"text","label":")"
                                 + std::string(58, 'L') + R"(","short":"s","icon":"lightning","lines":[")" + std::string(60, 'a')
                                 + R"(","  )" + std::string(60, 'b') + R"(  ","c","d","e"],"compare":true})";
        // The 2 stands for the closing "]}" added after the loop. The check comes before the
        // append, so the item that would pass the limit is dropped whole.
        if (head.size() + items.size() + item.size() + 2 > 16384)
            break;
        items += item;
    }
    return head + items + "]}";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeClock clock;

    // Stats.
    const auto realReaders = makeSystemReaders();
    SystemMonitor realMonitor(*realReaders, clock);
    measure("stats reading (this machine)", 1000, 2000, [&] { realMonitor.read(); });
    const auto laptop = makeSystemReaders(QStringLiteral(BRIMTILE_FEEDS_FIXTURES "/laptop-two-batteries"));
    SystemMonitor laptopMonitor(*laptop, clock);
    measure("stats reading (battery and GPU tree)", 1000, 2000, [&] { laptopMonitor.read(); });
    measure("kinds (battery and GPU tree)", 1000, 2000, [&] { laptopMonitor.kinds(); });
    Streams streams;
    measure("reading + encoding + fan-out to 10 streams", 2000, 2000, [&] {
        // Each round takes a new reading but encodes it once; all ten streams get the same bytes.
        // The empty line at the end is what closes a server-sent event.
        const std::string frame = "event: stats\ndata: " + encodeJson(realMonitor.read().toJson()) + "\n\n";
        streams.fanOut(frame);
    });

    // Feed posts.
    FeedStore store(std::nullopt, clock);
    const QString token = randomToken(32);
    // The store is given the token's hash, while authorize() is called with the token itself. This
    // first call is made before the timings, and each timed post then authorizes again with the
    // same token.
    store.setPendingHash(sha256Hex(token));
    store.authorize(token);
    // The text 42.5 must occur exactly once, as the loop below replaces every occurrence of it
    // with the round's value.
    const QByteArray typical = R"({"source":"principal","title":"Claude Code","group":{"id":"claude-code","title":"Claude Code","icon":"smart_toy"},)"
                               R"("items":[{"id":"five-hour","kind":"percent","label":"Uso em 5h","short":"5h","icon":"schedule","value":42.5,"until":1800000000,"compare":true},)"
                               R"({"id":"seven-day","kind":"percent","label":"Uso em 7 dias","short":"7d","icon":"calendar_month","value":12,"until":1800300000},)"
                               R"({"id":"model","kind":"text","label":"Modelo","lines":["Opus 4.1"]}],)"
                               R"("activity":{"id":"4f1c2d3e-aaaa-bbbb-cccc-0123456789ab","state":"working","label":"Editando feeds.cpp","ttl":900,"at":1765960000123}})";
    double value = 0;
    QByteArray body = typical;
    measure("typical post (token, decode, merge, info)", 200, 5000, [&] {
        // Runs through 1 to 99, then 0, and starts over, so two posts in a row never carry the
        // same value.
        value = value >= 99 ? 0 : value + 1; // a real change every time
        // Start from the template again: the last round's replacement removed the 42.5 that the
        // next line looks for.
        body = typical;
        body.replace("42.5", QByteArray::number(value));
        // Stop the program if a post is refused, or the quick refusal would be timed as if it were
        // a full merge.
        if (!store.authorize(token) || store.apply(body) != FeedStore::PostResult::Accepted)
            std::abort();
        encodeJson(store.info(QStringLiteral("principal"))->toJson());
        // Moves the fake time by 10 ms a round. With 50 warm-up calls and 5000 timed ones that
        // comes to 50.5 s.
        clock.advance(std::chrono::milliseconds(10));
    });
    const QByteArray big = QByteArray::fromStdString(sixteenKiBPost());
    std::printf("(16 KiB post body: %lld bytes)\n", static_cast<long long>(big.size()));
    // Unlike the typical post, this body is the same in each round, so after the first call the
    // store merges content it has already been given.
    measure("16 KiB post (token, decode, merge, info)", 1000, 2000, [&] {
        // Only a refused token or TooManySources ends the run; other results are let through,
        // which is why the info is tested before it is used.
        if (!store.authorize(token) || store.apply(big) == FeedStore::PostResult::TooManySources)
            std::abort();
        if (auto info = store.info(QStringLiteral("big")))
            encodeJson(info->toJson());
        clock.advance(std::chrono::milliseconds(10));
    });
    // The two sources are "principal" and "big", left in the store by the measurements above, so
    // this one has to come after them.
    measure("widget list infos (2 sources)", 200, 2000, [&] {
        Json feeds = Json::array();
        for (const FeedInfo &info : store.infos())
            feeds.push_back(info.toJson());
        encodeJson(feeds);
    });
    return 0;
}
