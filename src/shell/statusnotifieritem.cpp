/*
 * Puts a tray item and its menu on a D-Bus connection and keeps the item registered with the
 * panel's tray watcher. The constructor exports both objects, then follows the watcher's bus name
 * and registers again whenever a new owner takes it. State flows out in two steps: setIcon() and
 * setToolTip() store the values and emit a change signal, which the adaptor turns into a D-Bus
 * signal, and the panel then reads the values back through the adaptor's properties. Clicks come
 * in as calls on the adaptor's slots and leave as signals of the item.
 */
#include "shell/statusnotifieritem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtEndian>

#include "shell/dbustraymenu.h"
#include "shell/shelllogging.h"

namespace brimtile {

// The types of the item's properties. (QtDBus finds them by the names they
// are written with in the adaptor: hence no anonymous namespace.)

// (iiay): one pixmap of an icon.
struct StatusItemPixmap {
    int width = 0;
    int height = 0;
    // Four bytes a pixel in A, R, G, B order, row after row without gaps, as networkOrderPixels()
    // makes them.
    QByteArray pixels;
};
using StatusItemPixmaps = QList<StatusItemPixmap>;

// (sa(iiay)ss): the tool tip, its icon, title and text.
struct StatusItemToolTip {
    QString iconName;
    StatusItemPixmaps pixmaps;
    QString title;
    QString text;
};

} // namespace brimtile

// The macro specialises a Qt template, so it has to stand outside the brimtile namespace.
Q_DECLARE_METATYPE(brimtile::StatusItemPixmap)
Q_DECLARE_METATYPE(brimtile::StatusItemToolTip)

namespace brimtile {

QDBusArgument &operator<<(QDBusArgument &argument, const StatusItemPixmap &pixmap)
{
    argument.beginStructure();
    // The order of the fields is the wire format: int, int and byte array give (iiay). The reading
    // operator below must keep the same order.
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusItemPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const StatusItemToolTip &tip)
{
    argument.beginStructure();
    // The list is written through the pixmap operator above, one structure for each entry, which
    // gives the a(iiay) inside the tool tip.
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, StatusItemToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

namespace {

void registerTypes()
{
    // A static local is initialised once, so further items skip the registration. Without it
    // QtDBus could not marshal the properties of these types.
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusItemPixmap>();
        qDBusRegisterMetaType<StatusItemPixmaps>();
        qDBusRegisterMetaType<StatusItemToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
}

const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

// The item's object on the bus.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<brimtile::StatusItemPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(QList<brimtile::StatusItemPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(QList<brimtile::StatusItemPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(brimtile::StatusItemToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    // The item as parent is what makes this an adaptor of it: ExportAdaptors looks among the
    // object's children, and the item deletes it. Emitting NewIcon or NewToolTip is enough for
    // QtDBus to send it on the bus.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem &item)
        : QDBusAbstractAdaptor(&item)
        , m_item(item)
    {
        connect(&item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(&item, &StatusNotifierItem::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item.options().id; }
    QString title() const { return m_item.options().title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return m_item.iconName(); }
    QString iconThemePath() const { return m_item.iconThemePath(); }
    // Shared by the overlay, attention and movie names: an empty name says that there is no such
    // icon.
    QString none() const { return {}; }
    StatusItemPixmaps noPixmaps() const { return {}; }
    // False tells the panel to call Activate on a click rather than just open the menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::kMenuPath); }

    StatusItemPixmaps iconPixmap() const
    {
        StatusItemPixmaps pixmaps;
        for (const QImage &image : m_item.pixmaps())
            pixmaps.append({image.width(), image.height(), StatusNotifierItem::networkOrderPixels(image)});
        return pixmaps;
    }

    // The item's one line of text goes into the title field; icon and body stay empty.
    StatusItemToolTip toolTip() const { return {QString(), {}, m_item.toolTip(), QString()}; }

public Q_SLOTS:
    void Activate(int x, int y) { Q_EMIT m_item.activated(QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { Q_EMIT m_item.secondaryActivated(QPoint(x, y)); }
    void ContextMenu(int x, int y) { Q_EMIT m_item.contextMenuRequested(QPoint(x, y)); }
    // Does nothing, but because the slot exists a panel that sends scroll steps gets a normal
    // reply instead of an error.
    void Scroll(int, const QString &) {}
    void ProvideXdgActivationToken(const QString &token)
    {
        qCDebug(lcShell) << "the panel gave an activation token for its next click";
        Q_EMIT m_item.activationTokenProvided(token.toUtf8());
    }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);
    void NewIconThemePath(const QString &iconThemePath);
    void NewMenu();

private:
    StatusNotifierItem &m_item;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, Options options, DBusTrayMenu &menu, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_options(std::move(options))
{
    registerTypes();
    // Must exist before registerObject(), which exports the adaptors that the object has. The item
    // owns it as its parent.
    new StatusNotifierItemAdaptor(*this);
    if (!m_bus.isConnected()) {
        qCInfo(lcShell) << "no session bus: the tray item stays off it";
        return;
    }
    m_exported = m_bus.registerObject(kPath, this, QDBusConnection::ExportAdaptors)
        && m_bus.registerObject(kMenuPath, &menu, QDBusConnection::ExportAdaptors);
    if (!m_exported) {
        qCWarning(lcShell) << "could not put the tray item on the session bus:" << m_bus.lastError().message();
        // If only the menu failed, the item is already at kPath and is taken off again, so that no
        // half of the pair stays exported.
        m_bus.unregisterObject(kPath);
        return;
    }
    m_watcher = new QDBusServiceWatcher(kWatcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // Whether the watcher left or was replaced, the old registration went with its
                // owner.
                m_registered = false;
                if (newOwner.isEmpty()) {
                    qCInfo(lcShell) << "the panel's tray watcher left the bus";
                    setWatcherPresent(false);
                    return;
                }
                // A new watcher (a panel that restarted) knows nothing of
                // the item.
                qCInfo(lcShell) << "a panel's tray watcher came on the bus";
                // When one watcher directly replaces another, presence stays true and no signal is
                // emitted, but the new one must still be told of the item.
                setWatcherPresent(true);
                registerWithWatcher();
            });
    // The bus daemon itself answers, at once.
    if (m_bus.interface()->isServiceRegistered(kWatcherService)) {
        // Set without the signal: nobody can be connected to this object while its constructor
        // runs.
        m_watcherPresent = true;
        registerWithWatcher();
    }
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (m_exported) {
        m_bus.unregisterObject(kMenuPath);
        m_bus.unregisterObject(kPath);
    }
}

void StatusNotifierItem::setWatcherPresent(bool present)
{
    if (m_watcherPresent == present)
        return;
    m_watcherPresent = present;
    Q_EMIT watcherPresenceChanged(present);
}

void StatusNotifierItem::registerWithWatcher()
{
    // By the connection's own name: the item is at the usual path, and it
    // leaves the panel when the app's connection closes.
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    // The unique name that the bus gave this connection, of the form :1.42.
    call << m_bus.baseService();
    // Asynchronous, so a slow panel does not block the event loop. The item is the parent, so a
    // call still pending is dropped when the item is destroyed.
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answered) {
        // Deleting it directly would destroy the object inside its own signal; deleteLater() keeps
        // it valid for the lines below.
        answered->deleteLater();
        const QDBusPendingReply<> reply = *answered;
        if (reply.isError()) {
            qCWarning(lcShell) << "the panel's tray watcher did not take the tray item:" << reply.error().message();
            return;
        }
        m_registered = true;
        qCInfo(lcShell) << "the tray item is registered with the panel";
    });
}

void StatusNotifierItem::setIcon(const QString &name, const QList<QImage> &pixmaps)
{
    // QImage compares by content, so an icon drawn anew with the same pixels does not make the
    // panel read it again.
    if (name == m_iconName && pixmaps == m_pixmaps)
        return;
    m_iconName = name;
    m_pixmaps = pixmaps;
    Q_EMIT iconChanged();
}

void StatusNotifierItem::setToolTip(const QString &title)
{
    if (title == m_toolTip)
        return;
    m_toolTip = title;
    Q_EMIT toolTipChanged();
}

QByteArray StatusNotifierItem::networkOrderPixels(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // A 22 by 22 image needs 22 * 22 * 4 = 1936 bytes. Widening the first factor keeps the product
    // out of int. The bytes may start uninitialised because the loops write each one; a null image
    // has size 0 and gives an empty array.
    QByteArray pixels(qsizetype(argb.width()) * argb.height() * 4, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        // An ARGB32 pixel is a number in the machine's byte order. Half-transparent red,
        // 0x80FF0000, lies in memory as 00 00 FF 80 on a little-endian machine and is written as
        // 80 FF 00 00 on either kind.
        const auto *line = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian(line[x], out);
    }
    return pixels;
}

} // namespace brimtile

#include "statusnotifieritem.moc"
