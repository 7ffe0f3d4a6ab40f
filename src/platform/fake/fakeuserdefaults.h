/*
 * Stores strings and booleans in one map, so a key holds a single value and a later set replaces
 * it, even one of the other type.
 */
#pragma once

#include <map>
#include <variant>

#include "platform/userdefaults.h"

namespace brimtile {

// User defaults held in memory, for tests.
class FakeUserDefaults final : public UserDefaults {
public:
    using Value = std::variant<QString, bool>;

    std::optional<QString> string(const QString &key) const override
    {
        const auto it = values.find(key);
        // A key that holds a boolean reads as nothing; it is not converted to text.
        if (it == values.end() || !std::holds_alternative<QString>(it->second))
            return std::nullopt;
        return std::get<QString>(it->second);
    }

    bool boolean(const QString &key) const override
    {
        const auto it = values.find(key);
        // False for a missing key and for a string, even "true", as well as for a stored false.
        return it != values.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
    }

    void setString(const QString &key, const QString &value) override { values[key] = value; }
    void setBoolean(const QString &key, bool value) override { values[key] = value; }
    void remove(const QString &key) override { values.erase(key); }

    std::map<QString, Value> values;
};

} // namespace brimtile
