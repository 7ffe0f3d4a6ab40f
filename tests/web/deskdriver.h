#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <QString>

#include "base/jsoncoding.h"
#include "platform/fake/fakedesktopsession.h"

class QQuickItem;
class QQuickWindow;

namespace brimtile {

class AppCore;
class AppWindows;
class Clock;
class FakeUserDefaults;

// The app's own windows over the test deck's object graph (fake user
// defaults; the deck's fake clipboard), driven like a person would: clicks on items found
// by their objectName, keys to the focused item, and reading what an item
// shows. Commands (the "desk" command's "op"):
//   open    {section}          shows the main window on that page ("buttons")
//   click   {name}             clicks the middle of the item (scrolled into view)
//   keys    {text}             types the text
//   key     {key, ctrl?, shift?} presses one key ("Return", "Tab", "Escape", "Down", "A", …)
//   tabTo   {name}             presses Tab until the item has the keyboard focus
//   read    {name, property}   the property's value as text (visible: "true"/"false")
//   exists  {name}             whether a visible item has that name
class DeskDriver final {
public:
    // core and clock are not owned and must outlive the driver.
    DeskDriver(AppCore &core, Clock &clock);
    ~DeskDriver();

    Json run(const Json &msg, std::string &error);

private:
    QQuickItem *find(const QString &name) const;
    bool open(const QString &section, std::string &error);

    AppCore &m_core;
    Clock &m_clock;
    std::unique_ptr<FakeUserDefaults> m_defaults;
    FakeDesktopSession m_session;
    std::unique_ptr<AppWindows> m_windows;
    QPointer<QQuickWindow> m_window;
};

} // namespace brimtile
