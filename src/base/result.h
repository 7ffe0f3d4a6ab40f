#pragma once

#include <optional>
#include <utility>
#include <variant>

#include <QString>

namespace brimtile {

// Why something failed: the kind decides what the caller does with it (the
// router turns each kind into its HTTP status), the message is for people.
struct Error final {
    enum class Kind {
        Invalid,      // the input is malformed or breaks a rule
        Unauthorized, // no valid credential
        Forbidden,    // the peer or origin may not ask
        NotFound,
        TooLarge,
        RateLimited,
        Unavailable, // the facility is missing or refused for now
        Failed,      // the operation ran and failed
        Io,          // the file system or another process failed
    };

    Kind kind = Kind::Failed;
    QString message;
    // A finer, machine-readable reason inside the kind (for example a deck
    // error code), empty when the kind says it all.
    QString code;

    bool operator==(const Error &) const = default;
};

// The value of an operation that can fail, or why it failed.
template <typename T>
class [[nodiscard]] Result final {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    bool has_value() const { return ok(); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }
    const Error &error() const { return std::get<1>(m_state); }

    // The value, or nothing when it failed.
    std::optional<T> toOptional() const & { return ok() ? std::optional<T>(value()) : std::nullopt; }

private:
    std::variant<T, Error> m_state;
};

// Success without a value, or why it failed.
template <>
class [[nodiscard]] Result<void> final {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return !m_error; }
    bool has_value() const { return ok(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

using Status = Result<void>;

} // namespace brimtile
