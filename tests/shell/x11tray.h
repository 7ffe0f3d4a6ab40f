#pragma once

#include <memory>

// An X11 system tray (the XEmbed one of older panels and of window-manager
// docks) on the test's display: it owns the screen's tray selection and
// counts the icons that ask to dock and those still alive. It has its own X
// connection, read by poll().
class X11SystemTray {
public:
    X11SystemTray();
    ~X11SystemTray();

    // Whether it took the tray selection (no other tray holds it).
    bool isOwner() const;
    // Reads what came to the tray since the last call.
    void poll();
    // Icons that asked to dock so far, and those of them not destroyed since.
    int docked() const;
    int alive() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};
