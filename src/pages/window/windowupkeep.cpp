#include "windowupkeep.h"

#include <malloc.h>

#include <QWindow>

namespace brimtile {

void showInFront(QWindow &window)
{
    // Out of the minimised state, but kept maximised or full screen
    // (QWindow::show() would make it a normal window again).
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.setVisible(true);
    window.raise();
    window.requestActivate();
}

void returnFreedMemory()
{
    ::malloc_trim(0);
}

} // namespace brimtile
