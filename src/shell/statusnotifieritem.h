#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class QDBusServiceWatcher;

namespace brimtile {

class DBusTrayMenu;

// The app's tray item as panels see it over D-Bus (org.kde.StatusNotifierItem
// at /StatusNotifierItem, with its menu beside it): it names its icon, with
// the folder that holds the named icons (IconThemePath) for panels that
// look names up and draw them in their own text colour, and gives the icon's
// pixmaps for those that draw what they are given. It registers with the
// panel's StatusNotifierWatcher whenever one is on the bus, again each time
// one comes back.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)
public:
    static inline const QString kPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString kMenuPath = QStringLiteral("/StatusNotifierItem/Menu");
    static inline const QString kInterface = QStringLiteral("org.kde.StatusNotifierItem");
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    struct Options {
        QString id;    // the app's name, the same on every start
        QString title; // the name the panel shows the user
        QString iconThemePath;
    };

    // Puts the item and menu (not owned; it must outlive the item) on bus
    // and registers it with the watcher if there is one now. On a bus that
    // is not connected the item stays away, as without a watcher.
    StatusNotifierItem(QDBusConnection bus, Options options, DBusTrayMenu &menu, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a panel's watcher is on the bus (the item is then registered
    // with it, or being so).
    bool watcherPresent() const { return m_watcherPresent; }
    // Whether the watcher took the item.
    bool isRegistered() const { return m_registered; }

    // The icon by its name, and drawn: each image is sent as ARGB32 in
    // network byte order. Panels hear NewIcon when it changed.
    void setIcon(const QString &name, const QList<QImage> &pixmaps);
    void setToolTip(const QString &title);

    QString iconName() const { return m_iconName; }
    QString iconThemePath() const { return m_options.iconThemePath; }
    QString toolTip() const { return m_toolTip; }
    const QList<QImage> &pixmaps() const { return m_pixmaps; }
    const Options &options() const { return m_options; }
    QDBusConnection bus() const { return m_bus; }

    // ARGB32 pixels in network byte order, as the item's pixmaps carry them.
    static QByteArray networkOrderPixels(const QImage &image);

Q_SIGNALS:
    void watcherPresenceChanged(bool present);
    // The panel's clicks: the primary one (Activate), the middle one
    // (SecondaryActivate) and, from panels that draw no menu of their own,
    // the request for the menu at a point of the screen.
    void activated(QPoint at);
    void secondaryActivated(QPoint at);
    void contextMenuRequested(QPoint at);
    // The token the panel gave before a click, for the window it brings
    // forward.
    void activationTokenProvided(const QByteArray &token);

    // To panels, through the D-Bus interface.
    void iconChanged();
    void toolTipChanged();

private:
    void setWatcherPresent(bool present);
    void registerWithWatcher();

    QDBusConnection m_bus;
    Options m_options;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_exported = false;
    bool m_watcherPresent = false;
    bool m_registered = false;
    QString m_iconName;
    QList<QImage> m_pixmaps;
    QString m_toolTip;
};

} // namespace brimtile
