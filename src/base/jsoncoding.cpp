/*
 * Turns JSON values into text and back, and reads object members strictly. The encoders go through
 * dumpCompact(), which settles how numbers are written before the slash rule is applied. Stored
 * dates pass through a pair of inverse conversions. JsonReader borrows the object it reads and
 * keeps the first problem found, so callers can read several members and test ok() once at the
 * end.
 */
#include "base/jsoncoding.h"

#include <cmath>

namespace brimtile {

namespace {

// Whole numbers stored as floating point are written without a fraction
// ("12", not "12.0"), as the app's other JSON writers and readers expect.
bool hasWholeFloat(const Json &value)
{
    // Beyond 2^53 a double no longer holds each whole number exactly, so larger values stay
    // floating point. 12.0 and -3.0 count here, 12.5 and 1e300 do not. Containers are searched to
    // the bottom.
    switch (value.type()) {
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0;
    }
    case Json::value_t::object:
    case Json::value_t::array:
        for (const auto &element : value)
            if (hasWholeFloat(element))
                return true;
        return false;
    default:
        return false;
    }
}

void wholeFloatsToIntegers(Json &value)
{
    // The test must stay the same as in hasWholeFloat(): a value found there but not converted
    // here would still be written with its fraction.
    switch (value.type()) {
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
            value = static_cast<std::int64_t>(d);
        break;
    }
    case Json::value_t::object:
    case Json::value_t::array:
        for (auto &element : value)
            wholeFloatsToIntegers(element);
        break;
    default:
        break;
    }
}

std::string dumpCompact(const Json &value)
{
    // Copying the whole tree is only worth it when some number has to change; the caller's value
    // is left untouched either way.
    if (hasWholeFloat(value)) {
        Json copy = value;
        wholeFloatsToIntegers(copy);
        return copy.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string encodeJsonUnescapedSlashes(const Json &value)
{
    return dumpCompact(value);
}

std::string encodeJson(const Json &value)
{
    // Outside strings JSON text never holds a "/", so escaping every one of
    // them escapes exactly the slashes inside strings.
    const std::string plain = dumpCompact(value);
    std::string out;
    out.reserve(plain.size() + 8);
    for (const char c : plain) {
        if (c == '/')
            out += "\\/";
        else
            out += c;
    }
    return out;
}

QByteArray encodeJsonBytes(const Json &value)
{
    const std::string text = encodeJson(value);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<Json> parseJson(std::string_view text)
{
    int depth = 0;
    bool tooDeep = false;
    // Returning false makes the parser drop the value, not stop, so the flag is what tells a text
    // that was too deep from one that parsed.
    const Json::parser_callback_t limitDepth = [&](int d, Json::parse_event_t event, Json &) {
        if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
            depth = d;
            if (d > 512)
                tooDeep = true;
        }
        return !tooDeep;
    };
    try {
        Json result = Json::parse(text.begin(), text.end(), limitDepth, /*allow_exceptions=*/true, /*ignore_comments=*/false);
        if (tooDeep || result.is_discarded())
            return std::nullopt;
        return result;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

double toReferenceSeconds(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(kReferenceDateUnixSeconds);
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Rounding comes before the cast because the cast truncates, and a product just below a whole
    // millisecond would lose one. 1.5 gives 978307201500. The result must be finite and fit a
    // qint64.
    const double ms = std::round((seconds + static_cast<double>(kReferenceDateUnixSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

Json jsonArray(const QStringList &texts)
{
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

JsonReader::JsonReader(const Json &object, std::string context)
    : m_object(object)
    , m_context(std::move(context))
{
    if (!m_object.is_object())
        m_error = (m_context.empty() ? std::string("value") : m_context) + " is not an object";
}

const Json *JsonReader::member(std::string_view key) const
{
    // Null and absent members look the same to callers. The pointer leads into the borrowed object
    // and lasts only as long as that does.
    if (!m_object.is_object())
        return nullptr;
    const auto it = m_object.find(std::string(key));
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool JsonReader::has(std::string_view key) const
{
    return member(key) != nullptr;
}

void JsonReader::fail(std::string_view key, std::string_view what)
{
    // Later problems are dropped, so a reader made on a non-object keeps that message. With
    // context "deck" and key "width" the text becomes "deck.width is missing".
    if (!m_error.empty())
        return;
    if (!m_context.empty())
        m_error = m_context + ".";
    m_error.append(key);
    m_error += ' ';
    m_error.append(what);
}

} // namespace brimtile
