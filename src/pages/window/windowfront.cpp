#include "windowfront.h"

#include <QGuiApplication>
#include <QWindow>

namespace brimtile {

void bringToFront(QWindow &window)
{
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && window.isVisible() && !window.isActive() && !QGuiApplication::focusWindow())
        window.hide();
    // Out of the minimised state, but kept maximised or full screen
    // (QWindow::show() would make it a normal window again).
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.setVisible(true);
    window.raise();
    window.requestActivate();
}

} // namespace brimtile
