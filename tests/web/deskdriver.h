#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <QString>

#include "base/jsoncoding.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace brimtile {

class AppCore;
class ButtonsPageModel;

// The desktop's buttons page over the test deck's own object graph, in a
// real Qt Quick window, driven like a person would: clicks on items found
// by their objectName, keys to the focused item, and reading what an item
// shows. Commands (the "desk" command's "op"):
//   open                       makes and shows the window
//   click   {name}             clicks the middle of the item (scrolled into view)
//   keys    {text}             types the text
//   key     {key, ctrl?, shift?} presses one key ("Return", "Tab", "Escape", "Down", "A", …)
//   tabTo   {name}             presses Tab until the item has the keyboard focus
//   read    {name, property}   the property's value as text (visible: "true"/"false")
//   exists  {name}             whether a visible item has that name
class DeskDriver final {
public:
    DeskDriver(AppCore &core, QString iconFolder);
    ~DeskDriver();

    Json run(const Json &msg, std::string &error);

private:
    QQuickItem *find(const QString &name) const;
    bool open(std::string &error);

    AppCore &m_core;
    QString m_iconFolder;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<ButtonsPageModel> m_page;
    QPointer<QQuickWindow> m_window;
};

} // namespace brimtile
