#pragma once

#include <array>
#include <cstddef>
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

// The integrations the deck does not offer yet; each has the section of
// the same case name.
enum class Soon {
    obs,
    nowPlaying,
    youtube,
    twitch,
    instagram,
};

// What the app knows of one section: the one table that the sidebar, the
// window model, the page switch's titles and the deep links read.
struct WindowSectionFacts {
    WindowSection section;
    // The case name ("nowPlaying"): the window model's and the page
    // switch's key, and the name a deep link gives.
    const char *name;
    // The sidebar's and the placeholder page's title; looked up in the
    // translation tables unless it is a brand's name.
    const char *title;
    bool titleIsLookedUp;
    // The sidebar's icon, a name of the icon catalogue.
    const char *icon;
    // The coming-soon integration the section shows, if any.
    std::optional<Soon> soon;
};

// Every section, in sidebar order.
inline constexpr std::array<WindowSectionFacts, 10> kWindowSections{{
    {WindowSection::general, "general", "Geral", true, "tune", std::nullopt},
    {WindowSection::devices, "devices", "Aparelhos", true, "tablet_mac", std::nullopt},
    {WindowSection::buttons, "buttons", "Botões", true, "touch_app", std::nullopt},
    {WindowSection::widgets, "widgets", "Widgets", true, "speed", std::nullopt},
    {WindowSection::claude, "claude", "Claude Code", true, "terminal", std::nullopt},
    {WindowSection::obs, "obs", "OBS", false, "fiber_manual_record", Soon::obs},
    {WindowSection::nowPlaying, "nowPlaying", "Tocando agora", true, "queue_music", Soon::nowPlaying},
    {WindowSection::youtube, "youtube", "YouTube", false, "smart_display", Soon::youtube},
    {WindowSection::twitch, "twitch", "Twitch", false, "live_tv", Soon::twitch},
    {WindowSection::instagram, "instagram", "Instagram", false, "photo_camera", Soon::instagram},
}};

// Every section, in sidebar order.
inline constexpr std::array<WindowSection, kWindowSections.size()> kAllWindowSections = [] {
    std::array<WindowSection, kWindowSections.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = kWindowSections[i].section;
    return all;
}();

// The coming-soon integrations, in sidebar order.
inline constexpr std::array<Soon, 5> kAllSoon = [] {
    std::array<Soon, 5> all{};
    std::size_t at = 0;
    for (const WindowSectionFacts &facts : kWindowSections) {
        if (facts.soon)
            all[at++] = *facts.soon;
    }
    return all;
}();

// The facts of a section.
const WindowSectionFacts &windowSectionFacts(WindowSection section);

// The case name of a section ("nowPlaying"), and the section of a case name
// (exact match only).
QString windowSectionName(WindowSection section);
std::optional<WindowSection> windowSectionFromName(const QString &name);
// The title of a section as the sidebar shows it ("Tocando agora" is looked
// up, the names of brands are not).
QString windowSectionTitle(WindowSection section);

} // namespace brimtile
