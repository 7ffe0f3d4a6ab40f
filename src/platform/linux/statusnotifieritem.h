#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include "platform/statusitem.h"

class QDBusServiceWatcher;
class QTimer;

namespace brimtile {

class DBusTrayMenu;

// The app's tray item as panels see it over D-Bus (org.kde.StatusNotifierItem
// at /StatusNotifierItem, with its dbusmenu beside it): it names its icon,
// with the folder that holds the named icons (IconThemePath) for panels that
// look names up and draw them in their own text colour, and gives the icon's
// pixmaps for those that draw what they are given.
//
// It registers with the panel's StatusNotifierWatcher whenever one is on the
// bus, again each time one comes back, and again (a little later each time)
// after the watcher refused or dropped it. It counts as shown only while
// that watcher holds it, says a panel (a StatusNotifierHost) is registered
// with it, and a panel read the item since it registered: every panel reads
// an item's properties to draw it, so a watcher whose panel never started
// (KDE's kded5 without plasmashell says a host is there all the same) does
// not count. Every question to the bus is asked without waiting for the
// answer: it is asking until the bus said there is no watcher, or the
// watcher answered enough to tell, or no panel read the item within
// kReadWait of its registration.
class StatusNotifierItem final : public StatusItem {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotifierItem)
public:
    static inline const QString kPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString kMenuPath = QStringLiteral("/StatusNotifierItem/Menu");
    static inline const QString kInterface = QStringLiteral("org.kde.StatusNotifierItem");
    static inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
    // How long a registered item waits for a panel to read it before it
    // counts as not shown (until one does): Plasma's panel, started with
    // the app, reads it up to three seconds later.
    static constexpr std::chrono::milliseconds kReadWait{5000};
    // The waits before the item registers again with a watcher that refused
    // or dropped it: the first, doubled each time up to the last.
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLastRetry{32000};

    // Puts the item and its menu on bus and asks whether a watcher is there.
    // On a bus that is not connected the item stays away and is known at
    // once not to be shown.
    StatusNotifierItem(QDBusConnection bus, Identity identity, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    void setIcon(const QString &name, const QList<QImage> &pixmaps) override;
    void setToolTip(const QString &title) override;
    void setMenu(MenuBuild build) override;
    bool refreshMenu() override;

    QString iconName() const { return m_iconName; }
    QString iconThemePath() const { return m_identity.iconThemePath; }
    QString toolTip() const { return m_toolTip; }
    const QList<QImage> &pixmaps() const { return m_pixmaps; }
    const Identity &identity() const { return m_identity; }
    // A panel read the item (any of its properties).
    void noteRead();

    // ARGB32 pixels in network byte order, as the item's pixmaps carry them.
    static QByteArray networkOrderPixels(const QImage &image);

Q_SIGNALS:
    // To panels, through the D-Bus interface.
    void iconChanged();
    void toolTipChanged();

private Q_SLOTS:
    void hostRegistered(const QDBusMessage &message);
    void hostUnregistered(const QDBusMessage &message);
    void itemUnregistered(const QDBusMessage &message);

private:
    // The watcher on the bus now, by its unique name (empty: none): what the
    // one before said is forgotten, and a new one is asked anew.
    void followWatcher(const QString &owner);
    // Whether message comes from the watcher followed now.
    bool fromWatcher(const QDBusMessage &message) const;
    // Sends request; answered gets the reply unless another watcher came or
    // went meanwhile.
    void ask(const QDBusMessage &request, std::function<void(const QDBusMessage &)> answered);
    void readHostRegistered();
    void registerWithWatcher();
    // The watcher refused or dropped the item: it registers again later.
    void registerLater();
    // Shown or not, or still asking, from what the watcher said so far.
    void update();

    QDBusConnection m_bus;
    Identity m_identity;
    DBusTrayMenu *m_menu = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_exported = false;
    // Answers from another watcher than the present one are dropped: each
    // watcher that comes or goes starts a new round.
    quint64 m_round = 0;
    QString m_watcherOwner; // its unique name; empty while there is none
    // What the watcher said: whether a panel is registered with it, and
    // whether it took the item; nothing until it answers.
    std::optional<bool> m_hostRegistered;
    std::optional<bool> m_taken;
    // A panel read the item since it last registered; the wait for that is
    // over.
    bool m_read = false;
    bool m_readWaitOver = false;
    QTimer *m_readWait = nullptr;
    QTimer *m_retry = nullptr;
    std::chrono::milliseconds m_retryDelay = kFirstRetry;
    QString m_iconName;
    QList<QImage> m_pixmaps;
    QString m_toolTip;
};

} // namespace brimtile
