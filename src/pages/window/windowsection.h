#pragma once

#include <array>
#include <optional>

#include <QString>

namespace brimtile {

// The main window's pages, in sidebar order.
enum class WindowSection {
    general,
    devices,
    buttons,
    widgets,
    claude,
    obs,
    nowPlaying,
    youtube,
    twitch,
    instagram,
};

// Every section, in sidebar order.
inline constexpr std::array<WindowSection, 10> kAllWindowSections{
    WindowSection::general, WindowSection::devices, WindowSection::buttons, WindowSection::widgets,
    WindowSection::claude,  WindowSection::obs,     WindowSection::nowPlaying, WindowSection::youtube,
    WindowSection::twitch,  WindowSection::instagram,
};

// The case name of a section ("nowPlaying"), and the section of a case name
// (exact match only).
QString windowSectionName(WindowSection section);
std::optional<WindowSection> windowSectionFromName(const QString &name);

// The integrations the deck does not offer yet, with the case names of the
// last five sections.
enum class Soon {
    obs,
    nowPlaying,
    youtube,
    twitch,
    instagram,
};

inline constexpr std::array<Soon, 5> kAllSoon{Soon::obs, Soon::nowPlaying, Soon::youtube, Soon::twitch,
                                              Soon::instagram};
QString soonName(Soon soon);
// Exact match only: "nowPlaying" gives nowPlaying, "NowPlaying" nothing.
std::optional<Soon> soonFromName(const QString &name);

} // namespace brimtile
