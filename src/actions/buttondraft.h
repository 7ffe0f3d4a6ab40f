#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "actions/action.h"

namespace brimtile {

// The editable form of an action: one field for every datum of every kind,
// so that switching the kind back and forth loses nothing typed.
struct ButtonDraft final {
    // What the button does, one case per action kind.
    enum class Kind {
        app,
        link,
        text,
        webhook,
        file,
        shortcut,
        media,
        power,
        monitor,
        keepAwake,
    };
    static const std::array<Kind, 10> &allKinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(QStringView raw);
    static QString defaultGlyph(Kind kind);
    static Action::Kind::Case actionCase(Kind kind);
    static Kind draftKind(Action::Kind::Case c);

    // What is wrong with a draft, in the order the checks run (the value is
    // the problem's code; a valid draft has code 10).
    enum class Problem {
        emptyLabel = 0,
        longLabel = 1,
        badEmoji = 2,
        noApp = 3,
        badLink = 4,
        noText = 5,
        badWebhookURL = 6,
        noFile = 7,
        noShortcut = 8,
        sameInputs = 9,
    };
    static constexpr int kNoProblemCode = 10;
    static constexpr int kMaxLabelLength = 40;

    QString label;
    bool usesEmoji = false;
    QString glyph = QStringLiteral("web_asset");
    QString emoji;
    QString color = QStringLiteral("blue");
    Kind kind = Kind::app;
    QString bundleID;
    QString appName;
    QString link;
    QString text;
    QString webhookURL;
    QString method = QStringLiteral("POST");
    QString body;
    std::optional<QByteArray> bookmark;
    QString fileName;
    bool isFolder = false;
    std::optional<quint16> keyCode;
    quint64 modifiers = 0;
    QString keyDisplay;
    MediaControl media = MediaControl::playPause;
    PowerAction power = PowerAction::sleep;
    qint64 firstInput = 15;
    qint64 secondInput = 18;
    bool isBuiltIn = false;

    ButtonDraft() = default;
    // The draft of a stored action.
    explicit ButtonDraft(const Action &action);

    // The first problem, or nothing for a valid draft.
    std::optional<Problem> problem() const;
    // The problem's code, kNoProblemCode for a valid draft.
    int problemCode() const;
    // The action with this id made from a valid draft; nothing otherwise.
    std::optional<Action> action(const QString &id) const;

    bool operator==(const ButtonDraft &) const = default;

    // The display name of the installed app with this id (the Name of its
    // desktop file), or nothing when it is not installed.
    static std::optional<QString> appNameFor(const QString &bundleID);
    static std::optional<QString> appNameFor(const QString &bundleID, const QStringList &applicationFolders);
    // What to call an app that is not installed: for the app of a built-in
    // button, the kind of app it is in the app's language ("Calculadora");
    // for any other, its id.
    static QString missingAppName(const QString &bundleID);
    // The single emoji the text starts with, or nothing.
    static std::optional<QString> normalizedEmoji(const QString &text);
    // The link to open, or nothing.
    static std::optional<QString> normalizedLink(const QString &text);
    // The webhook address, trimmed, or nothing.
    static std::optional<QString> normalizedWebhookURL(const QString &text);
    // The number of characters as people see them.
    static qsizetype characterCount(const QString &text);
};

} // namespace brimtile
