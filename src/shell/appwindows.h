#pragma once

#include <optional>

#include <QObject>
#include <QString>

namespace brimtile {

class Server;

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

// The case name of a section ("nowPlaying"), and the section of a case name
// (exact match only).
QString windowSectionName(WindowSection section);
std::optional<WindowSection> windowSectionFromName(const QString &name);

// The status item and the app's windows. For now it shows nothing: it keeps
// the page the main window would open on and logs each request to show it.
class AppWindows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppWindows)
public:
    // server is not owned and must outlive the windows.
    explicit AppWindows(Server &server, QObject *parent = nullptr);

    // Switches to section when one is given and differs from the current
    // page, then brings the main window forward.
    void showMainWindow(std::optional<WindowSection> section = std::nullopt);

    WindowSection section() const { return m_section; }
    int timesShown() const { return m_timesShown; }

Q_SIGNALS:
    void sectionChanged();
    void mainWindowShown();

private:
    Server &m_server;
    WindowSection m_section = WindowSection::general;
    int m_timesShown = 0;
};

} // namespace brimtile
