#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace brimtile {

// Every stored or wire JSON value keeps its members in declaration order.
using Json = nlohmann::ordered_json;

// Compact JSON text in the app's form: no white space, members in the order
// they were added, non-ASCII characters as UTF-8, and every "/" written as
// "\/". Invalid UTF-8 in a string is replaced, never thrown.
std::string encodeJson(const Json &value);
QByteArray encodeJsonBytes(const Json &value);

// The same, with "/" left as it is.
std::string encodeJsonUnescapedSlashes(const Json &value);

// The Invalid error of a value that does not decode, saying what is wrong.
inline Error invalidJson(const std::string &what)
{
    return Error{Error::Kind::Invalid, QString::fromStdString(what), {}};
}

// Parses a whole JSON text. Never throws: malformed text, trailing bytes or
// nesting deeper than 512 levels give nothing.
std::optional<Json> parseJson(std::string_view text);
inline std::optional<Json> parseJson(const QByteArray &text)
{
    return parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// Stored dates are seconds since 2001-01-01 00:00:00 UTC.
inline constexpr qint64 kReferenceDateUnixSeconds = 978307200;
double toReferenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

// Strict conversion of one JSON value. A value of another JSON type, a
// fraction or an out-of-range number for an integer type, or a negative
// number for an unsigned type gives nothing: numbers never wrap silently.
template <typename T>
std::optional<T> jsonAs(const Json &value);

namespace detail {
template <typename T>
std::optional<T> integerFrom(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return std::nullopt;
        } else {
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())
                || v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return std::nullopt;
        }
        return static_cast<T>(v);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d)
            return std::nullopt;
        // The bounds are compared as doubles; 2^63 and 2^64 are exact there.
        if (d < static_cast<double>(std::numeric_limits<T>::min())
            || d >= std::ldexp(1.0, std::numeric_limits<T>::digits))
            return std::nullopt;
        return static_cast<T>(d);
    }
    return std::nullopt;
}
} // namespace detail

template <typename T>
std::optional<T> jsonAs(const Json &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            return std::nullopt;
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        return detail::integerFrom<T>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            return std::nullopt;
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        return static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            return std::nullopt;
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!value.is_string())
            return std::nullopt;
        return QString::fromStdString(value.get_ref<const std::string &>());
    } else if constexpr (std::is_same_v<T, QStringList>) {
        if (!value.is_array())
            return std::nullopt;
        QStringList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const Json &element : value) {
            if (!element.is_string())
                return std::nullopt;
            list.append(QString::fromStdString(element.get_ref<const std::string &>()));
        }
        return list;
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (!value.is_number())
            return std::nullopt;
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e11)
            return std::nullopt;
        return fromReferenceSeconds(d);
    } else {
        static_assert(sizeof(T) == 0, "no strict JSON conversion for this type");
    }
}

// A JSON array of the texts, in order.
Json jsonArray(const QStringList &texts);

// Reads the members of one JSON object strictly, remembering the first
// problem. A member that is absent or null is missing; required() records
// that as a problem, optional() does not. A member of the wrong type is
// always a problem.
class JsonReader {
public:
    explicit JsonReader(const Json &object, std::string context = {});

    bool ok() const { return m_error.empty(); }
    const std::string &error() const { return m_error; }
    const Json &object() const { return m_object; }

    bool has(std::string_view key) const;
    const Json *member(std::string_view key) const;

    template <typename T>
    T required(std::string_view key)
    {
        const Json *v = member(key);
        if (!v) {
            fail(key, "is missing");
            return T{};
        }
        auto result = jsonAs<T>(*v);
        if (!result) {
            fail(key, "has the wrong type or is out of range");
            return T{};
        }
        return *result;
    }

    template <typename T>
    std::optional<T> optional(std::string_view key)
    {
        const Json *v = member(key);
        if (!v)
            return std::nullopt;
        auto result = jsonAs<T>(*v);
        if (!result)
            fail(key, "has the wrong type or is out of range");
        return result;
    }

    // Records a problem found by the caller (a bad value, a bad shape).
    void fail(std::string_view key, std::string_view what);

private:
    const Json &m_object;
    std::string m_context;
    std::string m_error;
};

} // namespace brimtile
