/*
 * Decides whether a click shows or closes the main window. appWillLeave() must run as the app
 * loses focus, because click() still treats the window as in front for a short grace period after
 * that.
 */
#include "windowtoggle.h"

#include "base/clock.h"

namespace brimtile {

MainWindowToggle::MainWindowToggle(Clock &clock)
    : m_clock(clock)
{
}

void MainWindowToggle::appWillLeave(bool mainWindowIsKey)
{
    // Leaving without the window as key clears the older time, so it cannot count later.
    if (mainWindowIsKey)
        m_leftWithWindowInFrontMs = m_clock.monotonicMs();
    else
        m_leftWithWindowInFrontMs.reset();
}

std::optional<qint64> MainWindowToggle::msSinceLeftInFront() const
{
    if (!m_leftWithWindowInFrontMs)
        return std::nullopt;
    return m_clock.monotonicMs() - *m_leftWithWindowInFrontMs;
}

bool MainWindowToggle::isInFront(bool mainWindowIsKey, bool appIsActive) const
{
    if (mainWindowIsKey && appIsActive)
        return true;
    const std::optional<qint64> since = msSinceLeftInFront();
    // Strictly less: at exactly kInFrontGraceMs the window no longer counts as in front.
    return since && *since < kInFrontGraceMs;
}

MainWindowToggle::Click MainWindowToggle::click(bool exists, bool visible, bool mainWindowIsKey, bool appIsActive) const
{
    return exists && visible && isInFront(mainWindowIsKey, appIsActive) ? Click::Close : Click::Show;
}

} // namespace brimtile
