#pragma once

class QWindow;

namespace brimtile {

// Shows window, brings it back from the minimised state (a maximised window
// stays maximised), raises it and asks for the keyboard focus: how every
// window of the app comes forward.
void showInFront(QWindow &window);

// Gives the memory that the heap keeps after a window was dropped back to
// the system.
void returnFreedMemory();

} // namespace brimtile
