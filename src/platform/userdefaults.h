#pragma once

#include <optional>

#include <QString>

namespace brimtile {

// The app's small per-user preferences, as key and value pairs: the
// computer's id and a few flags.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The text stored under key; nothing when the key is absent or holds
    // something that is not text.
    virtual std::optional<QString> string(const QString &key) const = 0;

    // The flag stored under key; false when the key is absent or holds
    // something that is not a flag.
    virtual bool boolean(const QString &key) const = 0;

    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setBoolean(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;

    // Keys the app uses.
    static inline const QString kComputerID = QStringLiteral("computerID");
    static inline const QString kComputerIDFromSandbox = QStringLiteral("computerIDFromSandbox");
};

} // namespace brimtile
