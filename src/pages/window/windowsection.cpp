#include "windowsection.h"

#include <utility>

namespace brimtile {

namespace {

constexpr std::array<std::pair<WindowSection, const char *>, 10> kSectionNames{{
    {WindowSection::general, "general"},
    {WindowSection::devices, "devices"},
    {WindowSection::buttons, "buttons"},
    {WindowSection::widgets, "widgets"},
    {WindowSection::claude, "claude"},
    {WindowSection::obs, "obs"},
    {WindowSection::nowPlaying, "nowPlaying"},
    {WindowSection::youtube, "youtube"},
    {WindowSection::twitch, "twitch"},
    {WindowSection::instagram, "instagram"},
}};

constexpr std::array<std::pair<Soon, const char *>, 5> kSoonNames{{
    {Soon::obs, "obs"},
    {Soon::nowPlaying, "nowPlaying"},
    {Soon::youtube, "youtube"},
    {Soon::twitch, "twitch"},
    {Soon::instagram, "instagram"},
}};

template<typename Enum, std::size_t N>
QString nameIn(const std::array<std::pair<Enum, const char *>, N> &table, Enum value)
{
    for (const auto &[entry, name] : table) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    return {};
}

template<typename Enum, std::size_t N>
std::optional<Enum> valueIn(const std::array<std::pair<Enum, const char *>, N> &table, const QString &name)
{
    for (const auto &[entry, caseName] : table) {
        if (name == QLatin1String(caseName))
            return entry;
    }
    return std::nullopt;
}

} // namespace

QString windowSectionName(WindowSection section)
{
    return nameIn(kSectionNames, section);
}

std::optional<WindowSection> windowSectionFromName(const QString &name)
{
    return valueIn(kSectionNames, name);
}

QString soonName(Soon soon)
{
    return nameIn(kSoonNames, soon);
}

std::optional<Soon> soonFromName(const QString &name)
{
    return valueIn(kSoonNames, name);
}

} // namespace brimtile
