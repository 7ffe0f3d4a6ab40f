#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

class QKeyEvent;

namespace brimtile {

// Records one keyboard shortcut. While recording, a filter on the whole
// application takes every key press before any window, shortcut or default
// button sees it: presses of a modifier key alone (Shift, Control, Alt,
// Super, Caps Lock, ...) are swallowed and recording goes on; the first
// other key ends recording and is swallowed too. Escape alone records
// nothing; any other key, Escape with a modifier included, is reported with
// recorded(). A key that no stored key code names (Print, Pause, Scroll
// Lock, ...) is swallowed, refusal tells that it cannot be recorded, and
// recording goes on.
//
// What is recorded is what the key presser presses again: the Mac virtual
// key code of the physical key (from the key's scan code, or from the key
// Qt reports where there is none) and the modifier flags control 0x40000
// (Ctrl), option 0x80000 (Alt), shift 0x20000 and command 0x100000 (Super).
// Not final: QML's type registration derives from it.
class ShortcutRecorderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged FINAL)
    // While recording, after a key that cannot be recorded: a text saying
    // so; else empty.
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged FINAL)
public:
    struct Shortcut final {
        quint16 keyCode = 0;
        quint64 modifiers = 0;
        QString display;
        bool operator==(const Shortcut &) const = default;
    };
    // What a key press means to the recorder.
    struct Outcome final {
        enum class Kind { keepWaiting, cancel, record, refuse };
        Kind kind = Kind::keepWaiting;
        Shortcut shortcut;
    };

    static constexpr quint64 kModifierMask = 0x1E0000;
    static constexpr quint16 kEscape = 53;
    static constexpr quint16 kSpace = 49;
    static constexpr quint16 kMute = 74;

    explicit ShortcutRecorderModel(QObject *parent = nullptr);
    ~ShortcutRecorderModel() override;

    bool isRecording() const { return m_recording; }
    QString refusal() const { return m_refusal; }

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    // The outcome of one key press, without recording anything.
    static Outcome outcome(const QKeyEvent &event);
    // The stored key code of a key press, or nothing.
    static std::optional<quint16> macKeyCode(const QKeyEvent &event);
    // The stored modifier flags of Qt's modifiers.
    static quint64 macModifiers(Qt::KeyboardModifiers modifiers);
    // Whether the press is of a modifier key alone.
    static bool isModifierKey(const QKeyEvent &event);
    // The text the key produces with no modifier (with the US layout that
    // the key presser presses it by), or nothing.
    static std::optional<QString> baseCharacters(quint16 keyCode);
    // The shortcut as the Mac wrote it, the form stored with it: the
    // modifier symbols ⌃⌥⇧⌘ that are set, then the key's symbol, "Espaço" in
    // the app's language, "F5", or its characters upper-cased, or "#code".
    static QString display(quint16 keyCode, quint64 modifiers, const std::optional<QString> &characters);
    // The shortcut as the desktop writes it, made from the key code and the
    // modifier flags alone, so that a shortcut stored with any display text
    // reads the same: the held modifiers in the order Super, Ctrl, Alt,
    // Shift, then the key as the PC keyboard labels it ("K", "F5", "Enter",
    // "Num 7", the translated "Espaço"), all joined by "+": "Ctrl+Shift+K",
    // "Super+Alt+F5", "Ctrl+Espaço". Empty for no key code.
    static QString shownText(std::optional<quint16> keyCode, quint64 modifiers);

Q_SIGNALS:
    void recordingChanged();
    void refusalChanged();
    // A key was recorded (modifiers as a number QML can hold exactly).
    void recorded(int keyCode, double modifiers, const QString &display);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRefusal(const QString &refusal);
    // The key part of shownText.
    static QString shownKeyName(quint16 keyCode);
    static QString spaceName();

    bool m_recording = false;
    QString m_refusal;
};

} // namespace brimtile
