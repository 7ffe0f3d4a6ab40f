#include "shell/appwindows.h"

#include <array>

#include "http/server.h"
#include "shell/shelllogging.h"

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

} // namespace

QString windowSectionName(WindowSection section)
{
    for (const auto &[value, name] : kSectionNames) {
        if (value == section)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<WindowSection> windowSectionFromName(const QString &name)
{
    for (const auto &[value, caseName] : kSectionNames) {
        if (name == QLatin1String(caseName))
            return value;
    }
    return std::nullopt;
}

AppWindows::AppWindows(Server &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
}

void AppWindows::showMainWindow(std::optional<WindowSection> section)
{
    if (section && *section != m_section) {
        m_section = *section;
        Q_EMIT sectionChanged();
    }
    ++m_timesShown;
    qCInfo(lcShell).noquote() << "showing the main window on" << windowSectionName(m_section);
    Q_EMIT mainWindowShown();
}

} // namespace brimtile
