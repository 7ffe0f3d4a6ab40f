#pragma once

#include <QObject>
#include <QString>

namespace brimtile {

class Clipboard;
class Clock;

// The "Copiado" state of a copy button: copy() puts a text on the clipboard
// and sets copied; it turns back 2 s after the first copy (a second copy
// within the 2 s copies again but does not extend them), and at once when
// the page goes away (reset()).
class CopyFeedback final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyFeedback)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged FINAL)
public:
    static constexpr int kRevertMs = 2000;

    // Neither clipboard nor clock is owned; both must outlive this object.
    CopyFeedback(Clipboard &clipboard, Clock &clock, QObject *parent = nullptr);

    bool copied() const { return m_copied; }

    // Copies text (also when the clipboard refuses it, the label still
    // follows the click) and sets copied.
    void copy(const QString &text);
    // copied false at once, and no pending revert.
    void reset();

Q_SIGNALS:
    void copiedChanged();

private:
    void setCopied(bool copied);

    Clipboard &m_clipboard;
    Clock &m_clock;
    bool m_copied = false;
    quint64 m_generation = 0;
};

} // namespace brimtile
