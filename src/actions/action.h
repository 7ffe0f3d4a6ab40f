#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "base/jsoncoding.h"

namespace brimtile {

// The definition of one deck button: what it shows and what it does.
struct Action final {
    // The button's picture: a glyph of the icon catalogue or one emoji.
    // Absent differs from the empty string.
    struct Icon final {
        std::optional<QString> glyph;
        std::optional<QString> emoji;

        static Icon withGlyph(const QString &name) { return Icon{name, std::nullopt}; }
        static Icon withEmoji(const QString &text) { return Icon{std::nullopt, text}; }
        bool operator==(const Icon &) const = default;
    };

    // What the button does: one case with the case's data.
    class Kind final {
    public:
        // The cases in their declared order.
        enum class Case {
            openApp,
            openURL,
            copyText,
            webhook,
            openFile,
            keepAwake,
            shortcut,
            media,
            power,
            monitorInput,
        };
        static constexpr int kCaseCount = 10;

        // Opens the application with this id (a desktop-file id on Linux).
        struct OpenApp final {
            QString bundleID;
            bool operator==(const OpenApp &) const = default;
        };
        // Opens a link with the app that handles it ("_0").
        struct OpenURL final {
            QString url;
            bool operator==(const OpenURL &) const = default;
        };
        // Puts the text on the clipboard ("_0").
        struct CopyText final {
            QString text;
            bool operator==(const CopyText &) const = default;
        };
        // Sends an HTTP request.
        struct Webhook final {
            QString url;
            QString method;
            std::optional<QString> body;
            bool operator==(const Webhook &) const = default;
        };
        // Opens a file or folder given by a bookmark (see FileBookmark).
        struct OpenFile final {
            QByteArray bookmark;
            QString name;
            bool operator==(const OpenFile &) const = default;
        };
        // Toggles keep-awake.
        struct KeepAwake final {
            bool operator==(const KeepAwake &) const = default;
        };
        // Presses a key with modifier flags; display is for people only.
        struct Shortcut final {
            quint16 keyCode = 0;
            quint64 modifiers = 0;
            QString display;
            bool operator==(const Shortcut &) const = default;
        };
        // A MediaControl raw value ("_0"), kept as stored.
        struct Media final {
            QString value;
            bool operator==(const Media &) const = default;
        };
        // A PowerAction raw value ("_0"), kept as stored.
        struct Power final {
            QString value;
            bool operator==(const Power &) const = default;
        };
        // Switches the external monitor between two input-source values.
        struct MonitorInput final {
            qint64 first = 0;
            qint64 second = 0;
            bool operator==(const MonitorInput &) const = default;
        };

        using Value = std::variant<OpenApp, OpenURL, CopyText, Webhook, OpenFile, KeepAwake, Shortcut, Media,
                                   Power, MonitorInput>;

        Kind() = default; // keepAwake
        // A kind from one case's data.
        Kind(OpenApp data) : m_value(std::move(data)) {} // NOLINT
        Kind(OpenURL data) : m_value(std::move(data)) {} // NOLINT
        Kind(CopyText data) : m_value(std::move(data)) {} // NOLINT
        Kind(Webhook data) : m_value(std::move(data)) {} // NOLINT
        Kind(OpenFile data) : m_value(std::move(data)) {} // NOLINT
        Kind(KeepAwake data) : m_value(data) {} // NOLINT
        Kind(Shortcut data) : m_value(std::move(data)) {} // NOLINT
        Kind(Media data) : m_value(std::move(data)) {} // NOLINT
        Kind(Power data) : m_value(std::move(data)) {} // NOLINT
        Kind(MonitorInput data) : m_value(data) {} // NOLINT

        static Kind openApp(const QString &bundleID) { return OpenApp{bundleID}; }
        static Kind openURL(const QString &url) { return OpenURL{url}; }
        static Kind copyText(const QString &text) { return CopyText{text}; }
        static Kind webhook(const QString &url, const QString &method, std::optional<QString> body = std::nullopt)
        {
            return Webhook{url, method, std::move(body)};
        }
        static Kind openFile(const QByteArray &bookmark, const QString &name) { return OpenFile{bookmark, name}; }
        static Kind keepAwake() { return KeepAwake{}; }
        static Kind shortcut(quint16 keyCode, quint64 modifiers, const QString &display)
        {
            return Shortcut{keyCode, modifiers, display};
        }
        static Kind media(const QString &value) { return Media{value}; }
        static Kind power(const QString &value) { return Power{value}; }
        static Kind monitorInput(qint64 first, qint64 second) { return MonitorInput{first, second}; }

        Case kind() const { return static_cast<Case>(m_value.index()); }
        bool is(Case c) const { return kind() == c; }
        const Value &value() const { return m_value; }

        // The case's data, or nullptr when the kind is another case.
        template <typename T>
        const T *get() const { return std::get_if<T>(&m_value); }

        // The case name as written in JSON ("openApp", "keepAwake", …).
        static QString caseName(Case c);
        QString caseName() const { return caseName(kind()); }
        static std::optional<Case> caseFromName(QStringView name);

        bool operator==(const Kind &) const = default;

    private:
        Value m_value = KeepAwake{};
    };

    QString id;
    QString label;
    Icon icon;
    QString color;
    Kind kind;

    // Field by field: id, label, icon, color, kind.
    bool operator==(const Action &) const = default;
};

// The description of a kind object with no or several case keys.
inline constexpr const char *kInvalidKindKeysMessage = "Invalid number of keys found, expected one.";

// JSON form. Encoding gives members in the stored order; decoding is strict
// (every required member present and of its type, integers in range, base64
// valid) and never throws. On failure the Invalid error describes the
// problem.
Json encodeIcon(const Action::Icon &icon);
Json encodeKind(const Action::Kind &kind);
Json encodeAction(const Action &action);
Result<Action::Icon> decodeIcon(const Json &json);
Result<Action::Kind> decodeKind(const Json &json);
Result<Action> decodeAction(const Json &json);

// The media controls a media button can carry.
class MediaControl final {
public:
    enum Value {
        playPause,
        next,
        previous,
        volumeUp,
        volumeDown,
        mute,
    };

    constexpr MediaControl(Value value) // NOLINT: implicit from its case
        : m_value(value)
    {
    }

    static const std::array<MediaControl, 6> &allCases();
    // The case with this exact name, or nothing (case-sensitive).
    static std::optional<MediaControl> fromRawValue(QStringView raw);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    // The Portuguese title ("Tocar ou pausar", …).
    QString portugueseTitle() const;
    // The title in the app's language.
    QString title() const;
    // Play/pause, next and previous are media keys; the volume controls are not.
    bool isMediaKey() const;
    // The system's auxiliary-control key number of a media key (16, 17, 18), else -1.
    int mediaKeyType() const;

    constexpr bool operator==(const MediaControl &) const = default;

private:
    Value m_value;
};

// The three power buttons.
class PowerAction final {
public:
    enum Value {
        sleep,
        restart,
        shutdown,
    };

    // What a deck shows before running a power action.
    struct Confirmation final {
        QString title;
        QString message;
        QString button;
        bool operator==(const Confirmation &) const = default;
    };

    constexpr PowerAction(Value value) // NOLINT: implicit from its case
        : m_value(value)
    {
    }

    static const std::array<PowerAction, 3> &allCases();
    // The case with this exact name, or nothing (case-sensitive).
    static std::optional<PowerAction> fromRawValue(QStringView raw);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    // "Repouso", "Reiniciar", "Desligar".
    QString portugueseTitle() const;
    Confirmation portugueseConfirmation() const;
    // The same, in the app's language.
    QString title() const;
    Confirmation confirmation() const;

    constexpr bool operator==(const PowerAction &) const = default;

private:
    Value m_value;
};

} // namespace brimtile
