#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class QImage;

namespace brimtile {

// One entry of the status item's menu, as data.
struct StatusMenuEntry {
    bool separator = false;
    QString title;
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
    // What a click on the entry runs, told back through menuCommandTriggered();
    // 0 for an entry that runs nothing (a status line).
    int command = 0;
    QString shortcut; // portable key sequence text ("Ctrl+Q"), or empty

    bool operator==(const StatusMenuEntry &) const = default;
};

// The app's item in the desktop's panel: an icon with a tool tip and a menu,
// and the clicks the panel passes on. Whether a panel shows the item is the
// desktop's to say: while it is being asked (at start, and again whenever a
// panel's service comes) isAsking() is true, and the item counts as not
// shown; the state then follows panels coming and going. A backend speaks
// the desktop's protocol; the fake is told.
class StatusItem : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItem)
public:
    // The menu's entries as they stand when it is called.
    using MenuBuild = std::function<QList<StatusMenuEntry>()>;

    struct Identity {
        QString id;            // the app's name, the same on every start
        QString title;         // the name the panel shows the user
        QString iconThemePath; // the folder that holds the named icons
    };

    struct State {
        // The desktop has not answered yet.
        bool asking = true;
        // A desktop service that takes status items is running, whether or
        // not a panel shows them. While one is, no other kind of tray icon
        // is made: the service would take that one too.
        bool servicePresent = false;
        // A panel shows the item now.
        bool shown = false;

        bool operator==(const State &) const = default;
    };

    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    const State &state() const { return m_state; }
    bool isShown() const { return m_state.shown; }
    bool isAsking() const { return m_state.asking; }
    bool isServicePresent() const { return m_state.servicePresent; }

    // The icon by its name in the icon theme path, and drawn at a few sizes.
    virtual void setIcon(const QString &name, const QList<QImage> &pixmaps) = 0;
    virtual void setToolTip(const QString &title) = 0;
    // Where the menu's entries come from; read again whenever a panel is
    // about to open the menu and on refreshMenu(). build must stay callable
    // until it is replaced or the item goes.
    virtual void setMenu(MenuBuild build) = 0;
    // Reads the entries again and tells panels what changed; true when
    // anything did.
    virtual bool refreshMenu() = 0;

Q_SIGNALS:
    // Once for every change of the state.
    void stateChanged();

    // The panel's clicks: the primary one, the middle one and, from panels
    // that draw no menu of their own, the request for the menu at a point of
    // the screen.
    void activated(QPoint at);
    void secondaryActivated(QPoint at);
    void contextMenuRequested(QPoint at);
    // The token the panel gave before a click, for the window it brings
    // forward.
    void activationTokenProvided(const QByteArray &token);
    // A click on a menu entry with a command.
    void menuCommandTriggered(int command);

protected:
    void setState(const State &state);

private:
    State m_state;
};

// The status item on this desktop's session bus.
std::unique_ptr<StatusItem> makeStatusItem(StatusItem::Identity identity);

} // namespace brimtile
