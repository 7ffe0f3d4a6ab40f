/*
 * Stands in for Qt's own tray item on D-Bus so that a panel can also read IconThemePath. install()
 * finds Qt's connection, item and adaptor, frees the object path and registers this object there
 * as a virtual object. From then on handleMessage() gets the calls: property reads go through the
 * meta-object system to the adaptor, and method calls are invoked on it by name. Signals travel
 * the other way, from the adaptor through the slots to relay(). Item and adaptor still belong to
 * Qt, hence the QPointers, and the destructor gives the path back.
 */
#include "shell/statusitemthemepath.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>

#include "shell/shelllogging.h"

namespace brimtile {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kThemePathProperty = QStringLiteral("IconThemePath");

// Qt's item answers on a connection of its own, named after the bus name it
// takes: org.kde.StatusNotifierItem-<pid>-<n>, n counting the process's
// tray items from 1.
QDBusConnection trayConnection(QObject **item)
{
    const qint64 pid = QCoreApplication::applicationPid();
    for (int n = 1; n <= 8; ++n) {
        // Constructing by name only looks up a connection that this process has already opened; an
        // unknown name gives a disconnected object, which the next test skips.
        QDBusConnection connection(QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(pid).arg(n));
        if (!connection.isConnected())
            continue;
        if (QObject *found = connection.objectRegisteredAt(StatusItemThemePath::kItemPath)) {
            *item = found;
            return connection;
        }
    }
    // The empty name yields a disconnected connection. The caller tells failure by *item, which is
    // still null.
    return QDBusConnection(QString());
}

QObject *itemAdaptor(QObject &item)
{
    // QtDBus adaptors are direct children of the object they export. The right one is recognised
    // by the interface name in its class info, so its C++ type need not be known.
    for (QObject *child : item.children()) {
        auto *adaptor = qobject_cast<QDBusAbstractAdaptor *>(child);
        if (!adaptor)
            continue;
        const QMetaObject *meta = adaptor->metaObject();
        const int info = meta->indexOfClassInfo("D-Bus Interface");
        if (info >= 0 && QLatin1String(meta->classInfo(info).value()) == StatusItemThemePath::kInterface)
            return adaptor;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<StatusItemThemePath> StatusItemThemePath::install(const QString &themePath)
{
    QObject *item = nullptr;
    QDBusConnection connection = trayConnection(&item);
    QObject *adaptor = item ? itemAdaptor(*item) : nullptr;
    if (!adaptor) {
        qCDebug(lcShell) << "no tray item on D-Bus: its icon names no folder";
        return nullptr;
    }
    // Built before the path changes hands, since the registration needs a finished object.
    std::unique_ptr<StatusItemThemePath> stand(new StatusItemThemePath(connection, item, adaptor, themePath));
    // A path holds one object at a time: with Qt's item still there, registerVirtualObject() would
    // fail.
    connection.unregisterObject(kItemPath);
    stand->m_registered = connection.registerVirtualObject(kItemPath, stand.get());
    if (!stand->m_registered) {
        // Qt's item goes back as it was.
        connection.registerObject(kItemPath, item);
        qCWarning(lcShell) << "could not stand in for the tray item:" << connection.lastError().message();
        // Dropping stand here does not touch the path again, because its destructor checks
        // m_registered, which is false.
        return nullptr;
    }
    // A panel that read the item before now reads it again.
    stand->relay(QStringLiteral("NewIconThemePath"), {themePath});
    stand->relay(QStringLiteral("NewIcon"));
    return stand;
}

// The adaptor is known only as a QObject, so the connections are made by signature text. A
// signature that does not match is reported at run time, not by the compiler, and that one signal
// is then not relayed.
StatusItemThemePath::StatusItemThemePath(QDBusConnection connection, QObject *item, QObject *adaptor, QString themePath)
    : m_connection(std::move(connection))
    , m_item(item)
    , m_adaptor(adaptor)
    , m_themePath(std::move(themePath))
{
    // The item's signals, sent from this object now.
    connect(adaptor, SIGNAL(NewIcon()), this, SLOT(newIcon()));
    connect(adaptor, SIGNAL(NewToolTip()), this, SLOT(newToolTip()));
    connect(adaptor, SIGNAL(NewTitle()), this, SLOT(newTitle()));
    connect(adaptor, SIGNAL(NewMenu()), this, SLOT(newMenu()));
    connect(adaptor, SIGNAL(NewAttentionIcon()), this, SLOT(newAttentionIcon()));
    connect(adaptor, SIGNAL(NewOverlayIcon()), this, SLOT(newOverlayIcon()));
    connect(adaptor, SIGNAL(NewStatus(QString)), this, SLOT(newStatus(QString)));
}

StatusItemThemePath::~StatusItemThemePath()
{
    // Qt's item takes its place back, unless it has left the bus itself.
    if (m_registered && m_item && m_connection.isConnected() && m_connection.objectRegisteredAt(kItemPath) == this) {
        m_connection.unregisterObject(kItemPath);
        // The default options export the object's adaptors, so Qt's adaptor answers at the path
        // again.
        m_connection.registerObject(kItemPath, m_item);
    }
}

void StatusItemThemePath::relay(const QString &signal, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(kItemPath, kInterface, signal);
    message.setArguments(arguments);
    m_connection.send(message);
}

QVariant StatusItemThemePath::read(const QString &property) const
{
    // Answered before the adaptor is looked at, so the folder can be read even after Qt's item is
    // gone.
    if (property == kThemePathProperty)
        return m_themePath;
    if (!m_adaptor)
        return {};
    const QMetaObject *meta = m_adaptor->metaObject();
    const int index = meta->indexOfProperty(property.toLatin1().constData());
    // One test for two cases: an unknown name has index -1, and properties inherited from QObject,
    // such as objectName, lie below propertyOffset(). The invalid QVariant returned becomes an
    // UnknownProperty error in handleMessage().
    if (index < meta->propertyOffset())
        return {};
    return meta->property(index).read(m_adaptor);
}

QVariantMap StatusItemThemePath::readAll() const
{
    QVariantMap all;
    if (m_adaptor) {
        const QMetaObject *meta = m_adaptor->metaObject();
        // Starting at propertyOffset() leaves out objectName, which is not part of the D-Bus
        // interface.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            all.insert(QString::fromLatin1(property.name()), property.read(m_adaptor));
        }
    }
    // Comes last because insert() replaces an equal key: this folder wins even if the adaptor has
    // a property of that name.
    all.insert(kThemePathProperty, m_themePath);
    return all;
}

QString StatusItemThemePath::introspect(const QString &) const
{
    if (!m_adaptor)
        return {};
    const QMetaObject *meta = m_adaptor->metaObject();
    // QtDBus adaptors carry their interface's XML as class info. The two extra members go in just
    // before the last closing interface tag; if that tag is not found, with these exact leading
    // spaces, the XML is returned unchanged.
    const int index = meta->indexOfClassInfo("D-Bus Introspection");
    QString xml = index >= 0 ? QString::fromUtf8(meta->classInfo(index).value()) : QString();
    const QString end = QStringLiteral("  </interface>");
    const int at = int(xml.lastIndexOf(end));
    if (at >= 0)
        xml.insert(at, QStringLiteral("    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                                      "    <signal name=\"NewIconThemePath\"><arg type=\"s\" name=\"icon_theme_path\"/></signal>\n"));
    return xml;
}

// Returning true means that a reply, be it a result or an error, has been sent; on false QtDBus
// itself answers with an error. Each branch must therefore do one or the other, or the caller
// would wait until its call times out.
bool StatusItemThemePath::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    const auto answer = [&](const QVariantList &values) {
        connection.send(message.createReply(values));
        return true;
    };
    const auto refuse = [&](const QString &error, const QString &text) {
        connection.send(message.createErrorReply(error, text));
        return true;
    };

    // A virtual object has to describe itself, so the node, the item's interface and the
    // Properties interface are put together here by hand.
    if (interface == kIntrospectable && member == QLatin1String("Introspect")) {
        return answer({QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                                      "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n")
                       + introspect(message.path())
                       + QStringLiteral("  <interface name=\"org.freedesktop.DBus.Properties\">\n"
                                        "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
                                        "<arg name=\"property_name\" type=\"s\" direction=\"in\"/>"
                                        "<arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
                                        "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
                                        "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
                                        "  </interface>\n</node>\n")});
    }
    if (interface == kProperties) {
        const QString of = arguments.value(0).toString();
        // value(0) gives an invalid QVariant when the argument is missing, so a call without an
        // interface name counts as one for the item's interface.
        if (!of.isEmpty() && of != kInterface)
            return refuse(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"), of);
        if (member == QLatin1String("Get") && arguments.size() == 2) {
            const QVariant value = read(arguments.at(1).toString());
            if (!value.isValid())
                return refuse(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), arguments.at(1).toString());
            // Get must return a D-Bus variant. Without the QDBusVariant wrapper a string property
            // would go out with signature s instead of v.
            return answer({QVariant::fromValue(QDBusVariant(value))});
        }
        if (member == QLatin1String("GetAll"))
            return answer({readAll()});
        if (member == QLatin1String("Set"))
            return refuse(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"), arguments.value(1).toString());
        return false;
    }
    // D-Bus lets a method call leave out its interface, so an empty one is taken as the item's
    // own.
    if ((interface.isEmpty() || interface == kInterface) && m_adaptor) {
        bool invoked = false;
        const QByteArray name = member.toLatin1();
        // The argument count is checked before at() is used, which must not be given an index out
        // of range. A call with the wrong count leaves invoked false and ends as UnknownMethod.
        if (arguments.size() == 2 && (member == QLatin1String("Activate") || member == QLatin1String("SecondaryActivate")
                                      || member == QLatin1String("ContextMenu"))) {
            invoked = QMetaObject::invokeMethod(m_adaptor.data(), name.constData(), Q_ARG(int, arguments.at(0).toInt()),
                                                Q_ARG(int, arguments.at(1).toInt()));
        } else if (arguments.size() == 1 && member == QLatin1String("ProvideXdgActivationToken")) {
            // If the adaptor has no such slot, invokeMethod() returns false and the panel gets
            // UnknownMethod, as it would from an item without this method.
            invoked = QMetaObject::invokeMethod(m_adaptor.data(), name.constData(), Q_ARG(QString, arguments.at(0).toString()));
        } else if (arguments.size() == 2 && member == QLatin1String("Scroll")) {
            invoked = QMetaObject::invokeMethod(m_adaptor.data(), name.constData(), Q_ARG(int, arguments.at(0).toInt()),
                                                Q_ARG(QString, arguments.at(1).toString()));
        }
        if (invoked)
            return answer({});
        return refuse(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
    }
    return false;
}

// Each slot sends the adaptor's signal on under the same name from the shared path; newStatus()
// also passes its argument along.
void StatusItemThemePath::newIcon() { relay(QStringLiteral("NewIcon")); }
void StatusItemThemePath::newToolTip() { relay(QStringLiteral("NewToolTip")); }
void StatusItemThemePath::newTitle() { relay(QStringLiteral("NewTitle")); }
void StatusItemThemePath::newMenu() { relay(QStringLiteral("NewMenu")); }
void StatusItemThemePath::newAttentionIcon() { relay(QStringLiteral("NewAttentionIcon")); }
void StatusItemThemePath::newOverlayIcon() { relay(QStringLiteral("NewOverlayIcon")); }
void StatusItemThemePath::newStatus(const QString &status) { relay(QStringLiteral("NewStatus"), {status}); }

} // namespace brimtile
