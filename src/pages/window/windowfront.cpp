#include "windowfront.h"

#include <QGuiApplication>
#include <QWindow>

#include "pageslogging.h"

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

void logStateChanges(QWindow &window)
{
    QObject::connect(&window, &QWindow::windowStateChanged, &window, [&window](Qt::WindowState state) {
        const char *name = state == Qt::WindowMinimized ? "minimised"
            : state == Qt::WindowMaximized              ? "maximised"
            : state == Qt::WindowFullScreen             ? "full screen"
                                                        : "normal";
        qCDebug(lcPages).noquote() << "the window" << window.title() << "is now" << name;
    });
}

} // namespace brimtile
