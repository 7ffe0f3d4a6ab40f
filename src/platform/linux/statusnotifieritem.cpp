/*
 * Puts a tray icon on the session bus and works out whether a panel really shows it. The adaptor
 * answers panels from the item's state and turns their calls into the item's signals. The
 * constructor exports item and menu, watches for the tray watcher's name, then asks who owns it.
 * From there followWatcher() starts a round for each watcher and sends it two questions. Replies,
 * watcher signals and panel reads each change a little shared state, and update() derives the
 * reported state from all of it.
 */
#include "platform/linux/statusnotifieritem.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QTimer>
#include <QtEndian>

#include "platform/linux/dbustraymenu.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcTray, "marlo.brimtile.tray")

// The types of the item's properties. (QtDBus finds them by the names they
// are written with in the adaptor: hence no anonymous namespace.)

// (iiay): one pixmap of an icon.
struct StatusItemPixmap {
    int width = 0;
    int height = 0;
    // Four bytes a pixel, row after row without padding, as networkOrderPixels() makes them: 22 by
    // 22 pixels take 1936 bytes.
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

// Q_DECLARE_METATYPE specialises a template of the global namespace, so brimtile is closed before
// it and opened again after.
Q_DECLARE_METATYPE(brimtile::StatusItemPixmap)
Q_DECLARE_METATYPE(brimtile::StatusItemToolTip)

namespace brimtile {

// The order of the fields here gives the wire signature, so it must stay the same as in operator>>
// below.
QDBusArgument &operator<<(QDBusArgument &argument, const StatusItemPixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.pixels;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType() needs both directions of a type, even though the item itself only sends
// pixmaps.
const QDBusArgument &operator>>(const QDBusArgument &argument, StatusItemPixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.pixels;
    argument.endStructure();
    return argument;
}

// The pixmaps go through QtDBus's list operator, which calls the one above for each element and so
// yields the nested a(iiay).
QDBusArgument &operator<<(QDBusArgument &argument, const StatusItemToolTip &tip)
{
    argument.beginStructure();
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

// QtDBus can only marshal types registered with it, so this has to run before a panel can read the
// properties. The static's initialiser runs once, however many items are made.
void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusItemPixmap>();
        qDBusRegisterMetaType<StatusItemPixmaps>();
        qDBusRegisterMetaType<StatusItemToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
}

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
    // As a child of the item the adaptor is found by registerObject() with ExportAdaptors, and is
    // deleted along with the item.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem &item)
        : QDBusAbstractAdaptor(&item)
        , m_item(item)
    {
        // The bus signals carry no data: a panel that hears one reads the property again.
        connect(&item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(&item, &StatusNotifierItem::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
    }

    // Every panel reads these to show the item: each read tells the item
    // that a panel is there.
    QString category() const { return read(), QStringLiteral("ApplicationStatus"); }
    QString id() const { return read().identity().id; }
    QString title() const { return read().identity().title; }
    QString status() const { return read(), QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return read().iconName(); }
    QString iconThemePath() const { return m_item.iconThemePath(); }
    QString none() const { return {}; }
    StatusItemPixmaps noPixmaps() const { return {}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::kMenuPath); }

    // Converts the images anew at each read; without images the list is empty and a panel has only
    // the icon's name to go by.
    StatusItemPixmaps iconPixmap() const
    {
        StatusItemPixmaps pixmaps;
        for (const QImage &image : m_item.pixmaps())
            pixmaps.append({image.width(), image.height(), StatusNotifierItem::networkOrderPixels(image)});
        return pixmaps;
    }

    // Only the title is filled; the tip's icon name, pixmaps and text stay empty.
    StatusItemToolTip toolTip() const { return {QString(), {}, m_item.toolTip(), QString()}; }

public Q_SLOTS:
    void Activate(int x, int y) { Q_EMIT m_item.activated(QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { Q_EMIT m_item.secondaryActivated(QPoint(x, y)); }
    void ContextMenu(int x, int y) { Q_EMIT m_item.contextMenuRequested(QPoint(x, y)); }
    // Accepted and ignored, so that a panel forwarding the wheel gets a normal reply and not an
    // unknown-method error.
    void Scroll(int, const QString &) {}
    void ProvideXdgActivationToken(const QString &token)
    {
        // Logs that a token came, but not the token itself.
        qCDebug(lcTray) << "the panel gave an activation token for its next click";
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
    // Lets const getters report a read: m_item is a reference, so constness of the adaptor does
    // not reach the item and noteRead() can change it.
    const StatusNotifierItem &read() const
    {
        m_item.noteRead();
        return m_item;
    }

    StatusNotifierItem &m_item;
};

// The menu and both timers are set up before the bus is checked, so setMenu() and refreshMenu()
// have a menu to work on even when the item stays off the bus.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, Identity identity, QObject *parent)
    : StatusItem(parent)
    , m_bus(std::move(bus))
    , m_identity(std::move(identity))
    , m_menu(new DBusTrayMenu(this))
    , m_readWait(new QTimer(this))
    , m_retry(new QTimer(this))
{
    registerTypes();
    new StatusNotifierItemAdaptor(*this);
    connect(m_menu, &DBusTrayMenu::triggered, this, &StatusItem::menuCommandTriggered);
    m_readWait->setSingleShot(true);
    // A coarse timer may be off by 5 percent, here 250 ms of 5000, and could give up on a slow
    // panel too early.
    m_readWait->setTimerType(Qt::PreciseTimer);
    m_readWait->setInterval(kReadWait);
    connect(m_readWait, &QTimer::timeout, this, [this] {
        qCInfo(lcTray) << "no panel read the tray item since it registered";
        // The state becomes known as not shown, but not for good: a later read still makes it
        // shown through noteRead().
        m_readWaitOver = true;
        update();
    });
    m_retry->setSingleShot(true);
    // followWatcher() stops this timer whenever the watcher changes, so it does not fire for a
    // watcher that has left.
    connect(m_retry, &QTimer::timeout, this, &StatusNotifierItem::registerWithWatcher);
    if (!m_bus.isConnected()) {
        qCInfo(lcTray) << "no session bus: the tray item stays off it";
        setState({false, false, false});
        return;
    }
    // True only when both paths are registered; the destructor relies on it to know whether there
    // is anything to take down.
    m_exported = m_bus.registerObject(kPath, this, QDBusConnection::ExportAdaptors)
        && m_bus.registerObject(kMenuPath, m_menu, QDBusConnection::ExportAdaptors);
    if (!m_exported) {
        qCWarning(lcTray) << "could not put the tray item on the session bus:" << m_bus.lastError().message();
        m_bus.unregisterObject(kPath);
        setState({false, false, false});
        return;
    }
    m_watcher = new QDBusServiceWatcher(kWatcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty()) {
                    qCInfo(lcTray) << "the panel's tray watcher left the bus";
                    followWatcher({});
                    return;
                }
                // A new watcher (a panel that restarted) knows nothing of
                // the item.
                qCInfo(lcTray) << "a panel's tray watcher came on the bus";
                followWatcher(newOwner);
            });
    // The watcher's word on panels. (By path and interface: naming the
    // watcher's service here would have QtDBus look its owner up while the
    // app waits.)
    m_bus.connect(QString(), kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(hostRegistered(QDBusMessage)));
    // With no service named, these signals match from any sender. The slots therefore take the
    // whole message, whose sender fromWatcher() compares with the watcher followed now.
    m_bus.connect(QString(), kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostUnregistered"), this,
                  SLOT(hostUnregistered(QDBusMessage)));
    m_bus.connect(QString(), kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierItemUnregistered"), this,
                  SLOT(itemUnregistered(QDBusMessage)));
    // Asked after the watch began: a watcher that comes meanwhile starts a
    // round of its own, and this answer is then too old to count.
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    request << kWatcherService;
    ask(request, [this](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            followWatcher(reply.arguments().value(0).toString());
            return;
        }
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            qCInfo(lcTray) << "no panel's tray watcher on the bus";
        else
            qCWarning(lcTray) << "the bus did not say whether a panel's tray watcher is there:" << reply.errorMessage();
        // Every error ends here, whatever its cause: the item then counts as having no watcher
        // instead of asking without end.
        followWatcher({});
    });
}

// A call that fails or times out is also passed to answered, as an error message, so each handler
// has to look at the reply's type.
void StatusNotifierItem::ask(const QDBusMessage &request, std::function<void(const QDBusMessage &)> answered)
{
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    // The round is captured when the question is sent. If it went out in round 3 and
    // followWatcher() has since moved to round 4, the reply is dropped, and an old watcher's yes
    // cannot count for the new one.
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, round = m_round, answered = std::move(answered)](QDBusPendingCallWatcher *call) {
                // Deleted later because the call is still emitting the signal that runs this.
                call->deleteLater();
                if (round == m_round)
                    answered(call->reply());
            });
}

// Both paths are taken down while the item and its menu still exist: the menu is a child, deleted
// only after this body.
StatusNotifierItem::~StatusNotifierItem()
{
    if (m_exported) {
        m_bus.unregisterObject(kMenuPath);
        m_bus.unregisterObject(kPath);
    }
}

void StatusNotifierItem::followWatcher(const QString &owner)
{
    // Raised before any new question, since ask() stores the round it finds.
    ++m_round;
    m_watcherOwner = owner;
    m_hostRegistered.reset();
    m_taken.reset();
    m_retry->stop();
    m_retryDelay = kFirstRetry;
    // Reports the cleared state at once: known and not shown without a watcher, asking again with
    // a new one.
    update();
    if (owner.isEmpty())
        return;
    // Neither question waits for the other. Their replies may come in either order, and update()
    // copes with having only one.
    readHostRegistered();
    registerWithWatcher();
}

// While no watcher is followed nothing matches, not even a message that names no sender.
bool StatusNotifierItem::fromWatcher(const QDBusMessage &message) const
{
    return !m_watcherOwner.isEmpty() && message.service() == m_watcherOwner;
}

void StatusNotifierItem::hostRegistered(const QDBusMessage &message)
{
    if (!fromWatcher(message))
        return;
    qCInfo(lcTray) << "a panel registered with the tray watcher";
    m_hostRegistered = true;
    // A watcher that refused the item before there was a panel may take it
    // now.
    if (m_taken == false) {
        // Replaces the waiting retry. While m_taken is still empty a registration is already on
        // its way, so this branch is not entered then.
        m_retry->stop();
        registerWithWatcher();
    }
    update();
}

void StatusNotifierItem::hostUnregistered(const QDBusMessage &message)
{
    // Other panels may still be there: the watcher says.
    if (fromWatcher(message))
        readHostRegistered();
}

void StatusNotifierItem::itemUnregistered(const QDBusMessage &message)
{
    // Watchers name an item by its connection, with its path or without.
    const QString item = message.arguments().value(0).toString();
    const QString self = m_bus.baseService();
    // For a connection :1.42 both ":1.42" and ":1.42/StatusNotifierItem" mean this item. Unless
    // m_taken is true there is nothing to drop: the item was refused already or its registration
    // is still unanswered.
    if (!fromWatcher(message) || (item != self && item != self + kPath) || m_taken != true)
        return;
    qCWarning(lcTray) << "the panel's tray watcher dropped the tray item";
    m_taken = false;
    update();
    registerLater();
}

void StatusNotifierItem::readHostRegistered()
{
    // (Asked of the watcher that holds the name now, by its unique name.)
    QDBusMessage call = QDBusMessage::createMethodCall(m_watcherOwner, kWatcherPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    ask(call, [this](const QDBusMessage &reply) {
        const bool answered = reply.type() == QDBusMessage::ReplyMessage;
        // Properties.Get wraps the value in a variant, hence the two steps. An error counts as no
        // panel, until a StatusNotifierHostRegistered signal says otherwise.
        m_hostRegistered = answered && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        if (!answered)
            qCWarning(lcTray) << "the panel's tray watcher did not say whether a panel is there:" << reply.errorMessage();
        else if (!*m_hostRegistered)
            qCInfo(lcTray) << "the panel's tray watcher has no panel to show the tray item";
        update();
    });
}

// Needs a watcher in m_watcherOwner. Reached from a new watcher, from a first panel after a
// refusal, and from the retry timer.
void StatusNotifierItem::registerWithWatcher()
{
    // By the connection's own name: the item is at the usual path, and it
    // leaves the panel when the app's connection closes.
    QDBusMessage call = QDBusMessage::createMethodCall(m_watcherOwner, kWatcherPath, kWatcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_bus.baseService();
    // A panel reads the item once the watcher tells it of the item, which
    // may be before this answer comes.
    m_taken.reset();
    // Cleared before the call goes out, so that a read arriving ahead of the reply is kept.
    m_read = false;
    m_readWaitOver = false;
    // A wait left from an earlier registration must not run out during this one.
    m_readWait->stop();
    ask(call, [this](const QDBusMessage &reply) {
        m_taken = reply.type() == QDBusMessage::ReplyMessage;
        if (*m_taken) {
            qCInfo(lcTray) << "the tray item is registered with the panel";
            // After a success the delays start over: a later drop is first retried after 1000 ms,
            // however long the waits had become.
            m_retryDelay = kFirstRetry;
            // A panel that has read the item already ends the matter; a wait started now would run
            // out and log that none did.
            if (!m_read)
                m_readWait->start();
        } else {
            qCWarning(lcTray) << "the panel's tray watcher did not take the tray item:" << reply.errorMessage();
            registerLater();
        }
        update();
    });
}

void StatusNotifierItem::registerLater()
{
    // A retry already waiting keeps its time, so further calls neither postpone it nor double the
    // delay.
    if (m_retry->isActive())
        return;
    qCInfo(lcTray) << "registering the tray item again in" << m_retryDelay.count() << "ms";
    m_retry->start(m_retryDelay);
    // Prepares the next wait, not the one just started: 1000, 2000, 4000, 8000, 16000, 32000 ms,
    // then 32000 each time.
    m_retryDelay = std::min(m_retryDelay * 2, kLastRetry);
}

// Only the first read after a registration does anything. It runs update() while the panel's read
// is still being answered, so whatever setState() sets off runs before that answer.
void StatusNotifierItem::noteRead()
{
    if (m_read)
        return;
    qCInfo(lcTray) << "a panel read the tray item";
    m_read = true;
    m_readWait->stop();
    update();
}

void StatusNotifierItem::update()
{
    const bool present = !m_watcherOwner.isEmpty();
    // An empty optional does not equal true, so an unanswered question keeps the item from
    // counting as shown.
    const bool shown = present && m_hostRegistered == true && m_taken == true && m_read;
    // Known once the watcher is known to be gone, or has said no to either
    // question, or said yes to both and a panel read the item or none did in
    // time.
    const bool known = !present || m_hostRegistered == false || m_taken == false
        || (m_hostRegistered.has_value() && m_taken.has_value() && (m_read || m_readWaitOver));
    // Runs after each event, so it logs only when the outcome changes, and before setState()
    // replaces the old one.
    if (shown != isShown())
        qCInfo(lcTray) << (shown ? "a panel shows the tray item" : "no panel shows the tray item");
    // In order: asking, watcher present, shown. With both answers yes but no read this is {true,
    // true, false}; after 5000 ms {false, true, false}; once a panel reads, {false, true, true}.
    setState({!known, present, shown});
}

void StatusNotifierItem::setMenu(MenuBuild build)
{
    m_menu->setBuild(std::move(build));
    m_menu->refresh();
}

bool StatusNotifierItem::refreshMenu()
{
    return m_menu->refresh();
}

// Compares the images' contents, so setting an equal icon again sends panels nothing. Name and
// pixmaps are stored before the signal, since panels may read them back as soon as they hear it.
void StatusNotifierItem::setIcon(const QString &name, const QList<QImage> &pixmaps)
{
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
    // Gives each pixel as one 32-bit number 0xAARRGGBB, with colours not premultiplied by alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The cast comes first so that the product is not computed in int. The bytes may start
    // uninitialised because the loops write every one; a null image gives an empty array.
    QByteArray pixels(qsizetype(argb.width()) * argb.height() * 4, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(pixels.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        // Writes the highest byte first whatever the machine's own order: opaque red, 0xffff0000,
        // becomes ff ff 00 00.
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian(line[x], out);
    }
    return pixels;
}

// The item has no QObject parent, so the returned pointer is its only owner.
std::unique_ptr<StatusItem> makeStatusItem(StatusItem::Identity identity)
{
    return std::make_unique<StatusNotifierItem>(QDBusConnection::sessionBus(), std::move(identity));
}

} // namespace brimtile

#include "statusnotifieritem.moc"
