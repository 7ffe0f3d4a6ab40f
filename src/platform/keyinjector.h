#pragma once

#include <QtGlobal>

namespace brimtile {

// Sends synthetic key presses to the desktop. Keys are X keysyms
// (see platform/mackeymap.h for the stored key codes).
class KeyInjector {
public:
    virtual ~KeyInjector() = default;

    // Whether keys can be injected here at all.
    virtual bool isAvailable() = 0;
    // Presses or releases one key. False when the key cannot be sent (no
    // key on the keyboard map produces it, or the display refused).
    virtual bool keyDown(quint32 keysym) = 0;
    virtual bool keyUp(quint32 keysym) = 0;
    // Pushes everything sent so far to the display; false on an error.
    virtual bool flush() = 0;
};

} // namespace brimtile
