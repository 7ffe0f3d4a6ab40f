#pragma once

#include <cstdint>
#include <memory>
#include <optional>

// An X11 system tray (the XEmbed one of older panels and of window-manager
// docks) on the test's display: it owns the screen's tray selection, says
// the colour its icons' glyphs should have (_NET_SYSTEM_TRAY_COLORS) where
// given one, and counts the icons that ask to dock and those still alive.
// An embedding tray takes each icon into a window of its own on screen, as
// real trays do, so that the icon draws itself. It has its own X
// connection, read by poll(); destroying it is the tray leaving.
class X11SystemTray {
public:
    struct Options {
        // The glyph colour it asks for, as 0xRRGGBB.
        std::optional<std::uint32_t> foreground;
        bool embed = false;
    };

    X11SystemTray();
    explicit X11SystemTray(Options options);
    ~X11SystemTray();

    // Whether it took the tray selection (no other tray holds it).
    bool isOwner() const;
    // Says another glyph colour.
    void setForeground(std::uint32_t rgb);
    // Reads what came to the tray since the last call.
    void poll();
    // Icons that asked to dock so far, and those of them not destroyed since.
    int docked() const;
    int alive() const;
    // Of an embedding tray: how many pixels of the icon docked last, as it
    // is drawn now, have the colour 0xRRGGBB; -1 when there is no such icon
    // on screen.
    int iconPixelsOf(std::uint32_t rgb);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};
