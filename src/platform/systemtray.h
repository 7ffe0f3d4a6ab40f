#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

namespace brimtile {

// The screen's X11 system tray (the XEmbed tray of older panels, docks and
// window managers: the owner of the screen's tray selection), which can hold
// Qt's own tray icon: whether one is there now, and the colour it asks its
// icons to be drawn in, where it says one. Trays start and stop while the
// app runs (a panel that starts after the app, one that restarts): the
// state follows them. Until the display has answered, isAsking() is true.
class SystemTray : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemTray)
public:
    struct State {
        bool asking = true;
        bool present = false;
        // The tray's colour for its icons' glyphs, as 0xffRRGGBB; nothing
        // where the tray does not say.
        std::optional<quint32> foreground;

        bool operator==(const State &) const = default;
    };

    explicit SystemTray(QObject *parent = nullptr);
    ~SystemTray() override;

    const State &state() const { return m_state; }
    bool isAsking() const { return m_state.asking; }
    bool isPresent() const { return m_state.present; }
    std::optional<quint32> foreground() const { return m_state.foreground; }

Q_SIGNALS:
    // Once for every change of the state.
    void stateChanged();

protected:
    void setState(const State &state);

private:
    State m_state;
};

// Where no X11 display is (a Wayland session, no display at all): a tray
// that is known not to be there.
std::unique_ptr<SystemTray> makeAbsentSystemTray();

} // namespace brimtile
