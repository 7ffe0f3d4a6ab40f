#pragma once

#include <optional>

#include <QtGlobal>

namespace brimtile {

class Clock;

// What a left click on the tray item does to the main window: it hides a
// window that is in front and brings forward one that is closed, minimised
// or behind other windows. Clicking the tray often takes the focus from the
// app first, so a window that had the focus when the app stopped being
// active less than 1 s before the click still counts as in front. Times are
// taken on the monotonic clock.
class MainWindowToggle {
public:
    enum class Click {
        Close,
        Show,
    };

    static constexpr qint64 kInFrontGraceMs = 1000;

    // clock is not owned and must outlive the toggle.
    explicit MainWindowToggle(Clock &clock);

    // The app stopped being the active app; mainWindowIsKey: the main window
    // had the keyboard focus at that moment.
    void appWillLeave(bool mainWindowIsKey);

    // The main window has the focus in the active app, or had it when the
    // app left less than 1 s ago.
    bool isInFront(bool mainWindowIsKey, bool appIsActive) const;

    // How long ago the app left while the main window had the focus;
    // nothing when it did not.
    std::optional<qint64> msSinceLeftInFront() const;

    // A left click: Close when the window exists, is shown and is in front;
    // Show in every other case.
    Click click(bool exists, bool visible, bool mainWindowIsKey, bool appIsActive) const;

private:
    Clock &m_clock;
    std::optional<qint64> m_leftWithWindowInFrontMs;
};

} // namespace brimtile
