/*
 * Converts widget options to and from JSON: toJson() and fromJson() use the same member names, and
 * widgetOptionsJson() nests one such object under each widget key.
 */
#include "deck/widgetoptions.h"

namespace brimtile {

Json WidgetOptions::toJson() const
{
    Json json = Json::object();
    json["span"] = span;
    // These checks ask whether a member is set, not what it holds, so a legend of false or a
    // warnBelow of 0 is still written.
    if (legend)
        json["legend"] = *legend;
    if (number)
        json["number"] = number->toStdString();
    if (unit)
        json["unit"] = unit->toStdString();
    if (warnBelow)
        json["warnBelow"] = *warnBelow;
    if (lines)
        json["lines"] = jsonArray(*lines);
    if (compare)
        json["compare"] = *compare;
    if (source)
        json["source"] = source->toStdString();
    if (yellow)
        json["yellow"] = *yellow;
    if (red)
        json["red"] = *red;
    return json;
}

Result<WidgetOptions> WidgetOptions::fromJson(const Json &json)
{
    JsonReader reader(json, "widget options");
    WidgetOptions options;
    options.span = reader.required<qint64>("span");
    options.legend = reader.optional<bool>("legend");
    options.number = reader.optional<QString>("number");
    options.unit = reader.optional<QString>("unit");
    options.warnBelow = reader.optional<qint64>("warnBelow");
    options.lines = reader.optional<QStringList>("lines");
    options.compare = reader.optional<bool>("compare");
    options.source = reader.optional<QString>("source");
    options.yellow = reader.optional<qint64>("yellow");
    options.red = reader.optional<qint64>("red");
    // One check after all the reads covers every member; if any of them failed, the partly filled
    // options are discarded.
    if (!reader.ok())
        return invalidJson(reader.error());
    return options;
}

Json widgetOptionsJson(const WidgetOptionsMap &map)
{
    Json json = Json::object();
    // A key that occurred twice would end as one member holding the later options.
    for (const auto &[key, options] : map)
        json[key.toStdString()] = options.toJson();
    return json;
}

} // namespace brimtile
