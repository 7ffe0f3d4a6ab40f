#include "windowfront.h"

#include <QGuiApplication>
#include <QWindow>

namespace brimtile {

void bringToFront(QWindow &window)
{
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && window.isVisible() && !window.isActive() && !QGuiApplication::focusWindow())
        window.hide();
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace brimtile
