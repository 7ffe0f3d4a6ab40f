#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "pages/windowsection.h"

namespace brimtile {

class AppCore;
class MainWindow;
class UserDefaults;
class WindowModel;

// The status item and the app's windows. The main window, and the QML
// engine behind it, are made on the first request to show it.
class AppWindows final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppWindows)
public:
    // core and defaults are not owned and must outlive the windows.
    AppWindows(AppCore &core, UserDefaults &defaults, QObject *parent = nullptr);
    ~AppWindows() override;

    // Switches to section when one is given and differs from the current
    // page, then makes the main window if needed and brings it forward.
    void showMainWindow(std::optional<WindowSection> section = std::nullopt);

    WindowSection section() const;
    int timesShown() const { return m_timesShown; }
    WindowModel &model() { return *m_model; }
    MainWindow &mainWindow() { return *m_mainWindow; }

Q_SIGNALS:
    void sectionChanged();
    void mainWindowShown();

private:
    AppCore &m_core;
    std::unique_ptr<WindowModel> m_model;
    std::unique_ptr<MainWindow> m_mainWindow;
    int m_timesShown = 0;
};

} // namespace brimtile
