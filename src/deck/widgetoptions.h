#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "base/jsoncoding.h"
#include "base/result.h"

namespace brimtile {

// The options of one widget as decks receive them in the widget list.
// Members other than span are set only for the widgets they belong to and
// are omitted from the JSON when absent.
struct WidgetOptions final {
    qint64 span = 1;
    std::optional<bool> legend;        // "memory"
    std::optional<QString> number;     // "disk": "used" or "free"
    std::optional<QString> unit;       // "network": "bits" or "bytes"
    std::optional<qint64> warnBelow;   // "battery"
    std::optional<QStringList> lines;  // "group:<id>"
    std::optional<bool> compare;       // "group:<id>"
    std::optional<QString> source;     // "group:<id>", when chosen
    std::optional<qint64> yellow;      // "group:<id>"
    std::optional<qint64> red;         // "group:<id>"

    bool operator==(const WidgetOptions &) const = default;

    Json toJson() const;
    // span is required, every other member optional.
    static Result<WidgetOptions> fromJson(const Json &json);
};

// Widget key to options, in the order the entries were made.
using WidgetOptionsMap = std::vector<std::pair<QString, WidgetOptions>>;

// The JSON object of a whole map, its members in the map's order.
Json widgetOptionsJson(const WidgetOptionsMap &map);

} // namespace brimtile
