#pragma once

#include <chrono>
#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

namespace brimtile {

class Clock;
class KeyPresser;
class MonitorInput;

// The accessibility row of shortcut and media-key buttons: whether keys can
// be pressed in this session. On an X11 session that is a display that takes
// synthetic keys through XTEST, with nothing to ask; on a Wayland session it
// is the desktop's consent to remote control, which the row can ask for
// (requestAccess). The state starts from the presser's answer when the model
// is made, follows its changes, and is asked again every second while active
// (the row sets it while it is on screen), the first time at once.
class KeyAccessModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the key presser")
    Q_PROPERTY(bool allowed READ isAllowed NOTIFY allowedChanged FINAL)
    // "allowed", "notAsked", "asking", "refused" or "impossible".
    Q_PROPERTY(QString state READ state NOTIFY allowedChanged FINAL)
    // Whether "Pedir permissão…" would make the desktop ask.
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY allowedChanged FINAL)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY allowedChanged FINAL)
    // The short word beside the row's button: "Liberada", "Recusada"...
    Q_PROPERTY(QString stateText READ stateText NOTIFY allowedChanged FINAL)
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    // presser and clock must outlive the model.
    KeyAccessModel(KeyPresser &presser, Clock &clock, QObject *parent = nullptr);

    bool isAllowed() const;
    QString state() const;
    bool canAsk() const { return m_canAsk; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QString subtitle() const;
    QString stateText() const;

    // Asks again now.
    Q_INVOKABLE void check();
    // Makes the desktop ask for its consent (the row's "Pedir permissão…").
    Q_INVOKABLE void requestAccess();

Q_SIGNALS:
    void allowedChanged();
    void activeChanged();

private:
    void schedulePoll();

    KeyPresser &m_presser;
    Clock &m_clock;
    int m_access = 0;
    bool m_canAsk = false;
    bool m_active = false;
    // Bumped when the polling stops, so that a poll already scheduled does nothing.
    quint64 m_pollGeneration = 0;
};

// The "Entrada agora" row of monitor buttons: reads the external monitor's
// current input once, off the main thread, when the model is made.
class MonitorNowModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the monitor input")
    Q_PROPERTY(bool hasAsked READ hasAsked NOTIFY changed FINAL)
    Q_PROPERTY(bool hasInput READ hasInput NOTIFY changed FINAL)
    Q_PROPERTY(QString text READ text NOTIFY changed FINAL)
public:
    explicit MonitorNowModel(MonitorInput &monitor, QObject *parent = nullptr);

    bool hasAsked() const { return m_hasAsked; }
    bool hasInput() const { return m_now.has_value(); }
    std::optional<int> now() const { return m_now; }
    // "Perguntando ao monitor…", the name of the input (by the value's low
    // byte), or "O monitor não respondeu".
    QString text() const;

Q_SIGNALS:
    void changed();

private:
    std::optional<int> m_now;
    bool m_hasAsked = false;
};

} // namespace brimtile
