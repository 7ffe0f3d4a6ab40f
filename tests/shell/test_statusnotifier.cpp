// The app's tray item as a desktop panel sees it: the real brimtile program
// on the test's X server, with a session bus of the test's own on which the
// test plays the panel (a StatusNotifierWatcher that items register with)
// and the screen saver (which keep-awake asks to hold off). The item is read
// and driven over D-Bus only: its properties, its menu through
// com.canonical.dbusmenu and the panel's click (Activate).
//
// And the desktop without a tray: there the main window is the way in.

#include <map>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>

#include "actions/privatebus.h"
#include "pages/window/windowtoggle.h"
#include "shell/apptesting.h"
#include "shell/dbusmenuentries.h"
#include "shell/dbussignals.h"
#include "platform/linux/statusnotifierwatcher.h"
#include "support/x11tray.h"
#include "support/testsupport.h"

// x11close.cpp: asks a window to close as a window manager's close button
// does, or minimises it as a window manager does; false when that could not
// be done.
bool askWindowToClose(const QString &windowID);
bool minimiseWindow(const QString &windowID);

using brimtile::test::AppUnderTest;
using brimtile::test::DBusSignals;
using brimtile::test::MenuEntry;
using brimtile::test::PrivateBus;
using brimtile::test::readMenuEntries;
using brimtile::test::readMenuEntry;
using brimtile::test::StatusNotifierWatcher;
using brimtile::test::waitUntil;

namespace {

// The desktop's screen saver, which keep-awake asks to hold off.
class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList inhibitedBy;
    int held = 0;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &)
    {
        inhibitedBy.append(application);
        ++held;
        return 41;
    }
    void UnInhibit(uint cookie)
    {
        if (cookie == 41)
            --held;
    }
};

// The key sequences of a dbusmenu "shortcut" property (aas).
QList<QStringList> readShortcut(const QVariant &value)
{
    QList<QStringList> keys;
    if (!value.canConvert<QDBusArgument>())
        return keys;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList chord;
        argument >> chord;
        keys.append(chord);
    }
    argument.endArray();
    return keys;
}

// A list of pixmaps (a(iiay): width, height, ARGB bytes) as one text.
QByteArray readPixmaps(const QDBusArgument &argument)
{
    QByteArray all;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
        all += QByteArray::number(width) + 'x' + QByteArray::number(height) + ':' + pixels;
    }
    argument.endArray();
    return all;
}

// The tray item of the app, as the panel reaches it.
struct TrayItem {
    QDBusConnection bus;
    QString service;
    QString path;

    QVariant property(const QString &name) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // The icon's pixmaps, one after the other.
    QByteArray iconPixels() const
    {
        const QVariant value = property(QStringLiteral("IconPixmap"));
        return value.canConvert<QDBusArgument>() ? readPixmaps(value.value<QDBusArgument>()) : QByteArray();
    }

    // The title of the tool tip ((sa(iiay)ss): icon, pixmaps, title, text).
    QString toolTipTitle() const
    {
        const QVariant value = property(QStringLiteral("ToolTip"));
        if (!value.canConvert<QDBusArgument>())
            return {};
        const auto argument = value.value<QDBusArgument>();
        QString iconName, title, text;
        argument.beginStructure();
        argument >> iconName;
        readPixmaps(argument);
        argument >> title >> text;
        argument.endStructure();
        return title;
    }

    QDBusMessage call(const QString &objectPath, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, 10000);
    }

    QString menuPath() const { return property(QStringLiteral("Menu")).value<QDBusObjectPath>().path(); }

    // Every property at once, as a panel reads the item when it comes.
    QVariantMap allProperties() const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("GetAll"));
        call << QStringLiteral("org.kde.StatusNotifierItem");
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    }

    // Where a panel finds the icon the item names: <IconThemePath>/<IconName>.svg.
    QString namedIconFile() const
    {
        return property(QStringLiteral("IconThemePath")).toString() + QLatin1Char('/')
            + property(QStringLiteral("IconName")).toString() + QStringLiteral(".svg");
    }

    // The menu as a panel reads it when it opens: AboutToShow, then the
    // whole layout.
    std::optional<MenuEntry> openMenu() const
    {
        const QString menu = menuPath();
        const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
        call(menu, dbusmenu, QStringLiteral("AboutToShow"), {0});
        const QDBusMessage reply =
            call(menu, dbusmenu, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return std::nullopt;
        return readMenuEntry(reply.arguments().at(1).value<QDBusArgument>(), true);
    }

    void click(const MenuEntry &entry) const
    {
        call(menuPath(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
             {entry.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    void activate() const
    {
        call(path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {0, 0});
    }
};

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

// title as a POSIX pattern that matches it whole; a run of characters
// outside ASCII matches anything (xdotool reads the Latin-1 WM_NAME).
QString wholeTitlePattern(const QString &title)
{
    QString pattern = QStringLiteral("^");
    for (const QChar c : title) {
        if (c.unicode() > 0x7F) {
            if (!pattern.endsWith(QLatin1String(".*")))
                pattern += QLatin1String(".*");
            continue;
        }
        if (QStringLiteral(".^$*+?()[]{}|\\").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('$');
}

// The app's windows of that title mapped on the X server, by X id.
QStringList shownWindows(qint64 pid, const QString &title)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                    wholeTitlePattern(title)})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool windowShown(qint64 pid, const QString &title)
{
    return !shownWindows(pid, title).isEmpty();
}

// Whether a window of that title is shown and has the keyboard focus.
bool windowFocused(qint64 pid, const QString &title)
{
    const QString focused = xdotool({QStringLiteral("getwindowfocus")});
    return !focused.isEmpty() && shownWindows(pid, title).contains(focused);
}

// The app on the test's X server and bus: started at login, so that it
// opens no window by itself where a tray item stands in for it.
struct DesktopApp {
    PrivateBus bus;
    AppUnderTest app;

    explicit DesktopApp()
    {
        QProcessEnvironment &env = app.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("BRIMTILE_LOGIN_START"), QStringLiteral("1"));
        // The debug lines tell when the app itself saw the focus or a window's
        // state change.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("marlo.brimtile.shell.debug=true;brimtile.pages.debug=true"));
    }
};

// The app's line once its main window has the focus in the active app.
const QByteArray inFront = "the main window is in front";

// The tray items on the bus that have a name of their own: Qt's tray icon
// takes one (org.kde.StatusNotifierItem-<pid>-<n>) when it goes over D-Bus;
// the app's own item registers by its connection's unique name.
QStringList qtMadeItems(const QDBusConnection &bus)
{
    QStringList names;
    for (const QString &name : bus.interface()->registeredServiceNames().value()) {
        if (name.startsWith(QLatin1String("org.kde.StatusNotifierItem")))
            names.append(name);
    }
    return names;
}

} // namespace

// The app started at login on a desktop with a panel (a StatusNotifierWatcher
// on the test's bus) and a screen saver; start() waits for its tray item.
struct PanelDesktop {
    DesktopApp desktop;
    QDBusConnection bus = desktop.bus.connect();
    StatusNotifierWatcher watcher;
    ScreenSaver screenSaver;
    std::optional<TrayItem> item;

    // Empty when the app and its tray item are up; else what went wrong.
    std::string start()
    {
        if (desktop.bus.address().isEmpty() || !bus.isConnected())
            return "no private message bus";
        if (!watcher.exportOn(bus)
            || !bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                   QDBusConnection::ExportAllSlots)
            || !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
            return "the panel could not take its names";
        if (!desktop.app.start())
            return "the app did not start: " + desktop.app.errorOutput().toStdString();
        if (!waitUntil([&] { return !watcher.items.empty(); }, std::chrono::seconds(20)))
            return "no tray item registered: " + desktop.app.errorOutput().toStdString();
        item = TrayItem{bus, watcher.items.front().service, watcher.items.front().path};
        return {};
    }

    // Clicks the tray item and waits until the main window is in front: the
    // server gave it the focus (within wait) and the app saw it, for the
    // timesInFront-th time. Empty when it came; else what went wrong.
    std::string clickToFront(std::chrono::seconds wait, int timesInFront = 1)
    {
        item->activate();
        const qint64 pid = desktop.app.processId();
        if (!waitUntil([&] { return windowFocused(pid, QStringLiteral("Brimtile")); }, wait))
            return "not shown in front: " + desktop.app.errorOutput().toStdString();
        // The server gave it the focus; a next click counts once the app knows.
        if (!desktop.app.waitForLog(inFront, timesInFront))
            return "the app did not see its window in front: " + desktop.app.errorOutput().toStdString();
        return {};
    }
};

TEST(StatusNotifier, ItemRegistersAndItsMenuAndClickDriveTheApp)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    PanelDesktop panel;
    const std::string problem = panel.start();
    ASSERT_EQ(problem, "");
    AppUnderTest &app = panel.desktop.app;
    const qint64 pid = app.processId();
    const StatusNotifierWatcher &watcher = panel.watcher;
    const ScreenSaver &screenSaver = panel.screenSaver;
    const QDBusConnection &bus = panel.bus;

    // The item registers with the panel, under a name of the app's.
    ASSERT_EQ(watcher.items.size(), 1u);
    const TrayItem &item = *panel.item;
    EXPECT_EQ(bus.interface()->servicePid(item.service).value(), static_cast<uint>(pid));
    EXPECT_EQ(item.toolTipTitle(), QStringLiteral("Brimtile"));
    const QByteArray plainIcon = item.iconPixels();
    EXPECT_FALSE(plainIcon.isEmpty());

    // The icon by its symbolic name, with the folder that holds it, for
    // panels that look names up and draw them in their text colour; the
    // pixels stay for those that take pixmaps.
    EXPECT_EQ(item.property(QStringLiteral("IconName")).toString(), QStringLiteral("brimtile-tray-symbolic"));
    EXPECT_TRUE(QFileInfo(item.namedIconFile()).isFile()) << item.namedIconFile().toStdString();
    const QVariantMap all = item.allProperties();
    for (const char *name : {"IconThemePath", "IconName", "IconPixmap", "ToolTip", "Menu", "Id", "Status"})
        EXPECT_TRUE(all.contains(QLatin1String(name))) << name;
    EXPECT_EQ(all.value(QStringLiteral("IconThemePath")), item.property(QStringLiteral("IconThemePath")));
    const QDBusMessage introspection =
        item.call(item.path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    EXPECT_TRUE(introspection.arguments().value(0).toString().contains(QStringLiteral("name=\"IconThemePath\"")));
    DBusSignals newIcons;
    QDBusConnection listener = bus;
    ASSERT_TRUE(listener.connect(item.service, item.path, QStringLiteral("org.kde.StatusNotifierItem"),
                                 QStringLiteral("NewIcon"), &newIcons, SLOT(seen(QDBusMessage))));

    // Started at login with a tray item, the app shows no window.
    EXPECT_TRUE(app.waitForLog("started at login"));
    EXPECT_FALSE(windowShown(pid, QStringLiteral("Brimtile")));

    // The menu, as the panel reads it on opening.
    const std::optional<MenuEntry> menu = item.openMenu();
    ASSERT_TRUE(menu);
    ASSERT_FALSE(menu->children.empty());
    const QRegularExpressionMatch status =
        QRegularExpression(QStringLiteral("^Deck em (.+):%1$").arg(app.port())).match(menu->children.front().label());
    ASSERT_TRUE(status.hasMatch()) << menu->children.front().label().toStdString();
    const QString host = status.captured(1);
    struct Expected {
        QString label; // empty for the separator
        bool enabled;
        const char *toggle;
    };
    const Expected expected[] = {
        {QStringLiteral("Deck em %1:%2").arg(host).arg(app.port()), false, ""},
        {QStringLiteral("Copiar o link do deck"), true, ""},
        {QStringLiteral("Manter acordado"), true, "checkmark"},
        {QString(), true, ""},
        {QStringLiteral("Ajustes…"), true, ""},
        {QStringLiteral("Sair do Brimtile"), true, ""},
    };
    ASSERT_EQ(size_t(menu->children.size()), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const MenuEntry &entry = menu->children.at(i);
        const Expected &want = expected[i];
        EXPECT_EQ(entry.isSeparator(), want.label.isEmpty()) << i;
        EXPECT_EQ(entry.label(), want.label) << i;
        EXPECT_EQ(entry.enabled(), want.enabled) << i << entry.label().toStdString();
        EXPECT_EQ(entry.toggleType(), QString::fromUtf8(want.toggle)) << i;
    }
    EXPECT_EQ(menu->children.at(2).toggleState(), 0);
    const QList<QStringList> quitKeys = readShortcut(menu->children.back().properties.value(QStringLiteral("shortcut")));
    EXPECT_EQ(quitKeys, (QList<QStringList>{{QStringLiteral("Control"), QStringLiteral("Q")}}));

    // "Copiar o link do deck" puts the deck's address on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    item.click(*menu->find(QStringLiteral("Copiar o link do deck")));
    const QString link = QStringLiteral("http://%1:%2/").arg(host).arg(app.port());
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == link; }, std::chrono::seconds(10)))
        << QGuiApplication::clipboard()->text().toStdString() << " instead of " << link.toStdString();

    // "Manter acordado" asks the screen saver to hold off; the panel hears
    // the entry's new check mark at once, the next opening of the menu shows
    // it checked, the icon gets its badge and the tool tip tells it.
    DBusSignals menuChanges;
    ASSERT_TRUE(listener.connect(item.service, item.menuPath(), QStringLiteral("com.canonical.dbusmenu"),
                                 QStringLiteral("ItemsPropertiesUpdated"), &menuChanges, SLOT(seen(QDBusMessage))));
    const MenuEntry &keepAwakeEntry = *menu->find(QStringLiteral("Manter acordado"));
    item.click(keepAwakeEntry);
    ASSERT_TRUE(waitUntil([&] { return screenSaver.held == 1; }, std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return !menuChanges.messages.isEmpty(); }, std::chrono::seconds(10)));
    {
        std::map<int, QVariantMap> changed;
        for (const MenuEntry &entry : readMenuEntries(menuChanges.messages.front().arguments().value(0)))
            changed[entry.id] = entry.properties;
        ASSERT_EQ(changed.count(keepAwakeEntry.id), 1u);
        EXPECT_EQ(changed[keepAwakeEntry.id].value(QStringLiteral("toggle-state")).toInt(), 1);
    }
    EXPECT_EQ(screenSaver.inhibitedBy, QStringList{QStringLiteral("Brimtile")});
    std::optional<MenuEntry> reopened;
    EXPECT_TRUE(waitUntil(
        [&] {
            reopened = item.openMenu();
            const MenuEntry *keepAwake = reopened ? reopened->find(QStringLiteral("Manter acordado")) : nullptr;
            return keepAwake && keepAwake->toggleState() == 1;
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(waitUntil([&] { return item.toolTipTitle() == QStringLiteral("Brimtile, mantendo o computador acordado"); },
                          std::chrono::seconds(10)))
        << item.toolTipTitle().toStdString();
    EXPECT_TRUE(waitUntil([&] { return item.iconPixels() != plainIcon; }, std::chrono::seconds(10)));
    EXPECT_EQ(item.property(QStringLiteral("IconName")).toString(), QStringLiteral("brimtile-tray-awake-symbolic"));
    EXPECT_TRUE(QFileInfo(item.namedIconFile()).isFile()) << item.namedIconFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !newIcons.messages.isEmpty(); }, std::chrono::seconds(10))) << "panels are told";
    // And off again.
    ASSERT_TRUE(reopened);
    item.click(*reopened->find(QStringLiteral("Manter acordado")));
    EXPECT_TRUE(waitUntil([&] { return screenSaver.held == 0; }, std::chrono::seconds(10)));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto menuNow = item.openMenu();
            const MenuEntry *keepAwake = menuNow ? menuNow->find(QStringLiteral("Manter acordado")) : nullptr;
            return keepAwake && keepAwake->toggleState() == 0;
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(waitUntil([&] { return item.iconPixels() == plainIcon; }, std::chrono::seconds(10)));
    EXPECT_EQ(item.property(QStringLiteral("IconName")).toString(), QStringLiteral("brimtile-tray-symbolic"));
    EXPECT_EQ(item.toolTipTitle(), QStringLiteral("Brimtile"));

    // The panel's click toggles the main window: it shows it, hides it once
    // it is in front (it has the keyboard focus), and shows it again.
    const QString main = QStringLiteral("Brimtile");
    EXPECT_EQ(panel.clickToFront(std::chrono::seconds(30)), "");
    item.activate();
    EXPECT_TRUE(waitUntil([&] { return !windowShown(pid, main); }, std::chrono::seconds(20))) << "not hidden";
    item.activate();
    EXPECT_TRUE(waitUntil([&] { return windowShown(pid, main); }, std::chrono::seconds(20))) << "not shown again";

    // "Sair do Brimtile" ends the app.
    const auto last = item.openMenu();
    ASSERT_TRUE(last);
    item.click(*last->find(QStringLiteral("Sair do Brimtile")));
    EXPECT_EQ(app.waitForExit(), 0) << app.errorOutput().constData();
}

// The panel's watcher leaves (the panel restarts, or the user turns the
// tray extension off) and comes back: the item is not shown meanwhile, then
// registers again and answers as before. Qt's own tray item never comes on
// the bus.
TEST(StatusNotifier, ItemRegistersAgainWhenThePanelsWatcherComesBack)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    PanelDesktop panel;
    ASSERT_EQ(panel.start(), "");
    AppUnderTest &app = panel.desktop.app;
    QDBusConnection &bus = panel.bus;
    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(app.waitForLog("the tray item is registered with the panel")) << app.errorOutput().constData();
    EXPECT_TRUE(app.waitForLog("started at login: no window"));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(bus.unregisterService(watcherName));
        EXPECT_TRUE(app.waitForLog("no panel shows the tray item", round)) << app.errorOutput().constData();
        ASSERT_TRUE(bus.registerService(watcherName));
        ASSERT_TRUE(waitUntil([&] { return panel.watcher.items.size() == size_t(round) + 1; }, std::chrono::seconds(20)))
            << app.errorOutput().constData();
        EXPECT_TRUE(app.waitForLog("the tray item is registered with the panel", round + 1));
        EXPECT_TRUE(app.waitForLog("a panel shows the tray item", round + 1));
        const StatusNotifierWatcher::Item &again = panel.watcher.items.back();
        EXPECT_EQ(again.service, panel.watcher.items.front().service);
        const TrayItem item{bus, again.service, again.path};
        EXPECT_EQ(item.property(QStringLiteral("IconName")).toString(), QStringLiteral("brimtile-tray-symbolic"));
        EXPECT_TRUE(QFileInfo(item.namedIconFile()).isFile()) << item.namedIconFile().toStdString();
        EXPECT_FALSE(item.iconPixels().isEmpty());
        const auto menu = item.openMenu();
        ASSERT_TRUE(menu);
        EXPECT_NE(menu->find(QStringLiteral("Manter acordado")), nullptr);
        EXPECT_EQ(qtMadeItems(bus), QStringList());
    }
    // One line each time the way in changed: none while a watcher that came
    // back was asked.
    const QByteArray log = app.errorOutput();
    EXPECT_EQ(log.count("the way in: the main window"), 2) << log.constData();
    EXPECT_EQ(log.count("the way in: the panel's tray item"), 3) << log.constData();
    // And the click still reaches the app.
    EXPECT_EQ(panel.clickToFront(std::chrono::seconds(30)), "");
    EXPECT_TRUE(app.isRunning());
}

// Beside an X11 system tray, the item is in the panel's watcher while one
// is on the bus, and in the X11 tray only while none is: never in both.
TEST(StatusNotifier, TheX11SystemTrayHoldsTheItemOnlyWhileNoWatcherIs)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    X11SystemTray tray;
    ASSERT_TRUE(tray.isOwner());
    PanelDesktop panel;
    ASSERT_EQ(panel.start(), "");
    AppUnderTest &app = panel.desktop.app;
    ASSERT_TRUE(app.waitForLog("the tray item is registered with the panel")) << app.errorOutput().constData();
    brimtile::test::spin(std::chrono::seconds(1));
    tray.poll();
    EXPECT_EQ(tray.docked(), 0) << "in the X11 tray too";

    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(panel.bus.unregisterService(watcherName));
    EXPECT_TRUE(waitUntil([&] { return tray.poll(), tray.alive() == 1; }, std::chrono::seconds(20)))
        << "not in the X11 tray: " << app.errorOutput().constData();
    ASSERT_TRUE(panel.bus.registerService(watcherName));
    ASSERT_TRUE(waitUntil([&] { return panel.watcher.items.size() == 2; }, std::chrono::seconds(20)))
        << app.errorOutput().constData();
    EXPECT_TRUE(waitUntil([&] { return tray.poll(), tray.alive() == 0; }, std::chrono::seconds(20)))
        << "still in the X11 tray";
    EXPECT_EQ(tray.docked(), 1);
}

// With an X11 system tray and no panel's watcher, the item docks there, and
// a login start shows no window.
TEST(StatusNotifier, WithOnlyAnX11SystemTrayTheItemDocksThereAndNoWindowShows)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    X11SystemTray tray;
    ASSERT_TRUE(tray.isOwner());
    DesktopApp desktop;
    ASSERT_FALSE(desktop.bus.address().isEmpty()) << "no private message bus";
    AppUnderTest &app = desktop.app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    EXPECT_TRUE(waitUntil([&] { return tray.poll(), tray.alive() == 1; }, std::chrono::seconds(20)))
        << app.errorOutput().constData();
    EXPECT_TRUE(app.waitForLog("started at login: no window")) << app.errorOutput().constData();
    EXPECT_FALSE(windowShown(app.processId(), QStringLiteral("Brimtile")));
}

struct NoPanelCase {
    const char *name;
    bool host;       // the watcher says a panel is there
    bool refuse;     // the watcher refuses the item
    bool panelReads; // its panel reads the item
};

void PrintTo(const NoPanelCase &c, std::ostream *out)
{
    *out << c.name;
}

class StatusNotifierNoPanel : public testing::TestWithParam<NoPanelCase> {};

// A watcher is on the bus but no panel shows the item (it has none, it
// refuses the item, or it says a panel is there that never reads the item):
// a login start shows the main window once its wait is over, as on a
// desktop without a tray, and Qt's tray icon is not made, neither on the bus
// nor in the X11 system tray beside it. When a panel comes later the item is
// shown there, still the only one.
TEST_P(StatusNotifierNoPanel, LoginStartShowsTheWindowAndAPanelThatComesLaterShowsTheItem)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    const NoPanelCase &c = GetParam();
    X11SystemTray tray;
    ASSERT_TRUE(tray.isOwner());
    DesktopApp desktop;
    ASSERT_FALSE(desktop.bus.address().isEmpty()) << "no private message bus";
    QDBusConnection bus = desktop.bus.connect();
    StatusNotifierWatcher watcher;
    watcher.hostRegistered = c.host;
    watcher.refuse = c.refuse;
    watcher.panelReads = c.panelReads;
    ASSERT_TRUE(watcher.exportOn(bus));
    AppUnderTest &app = desktop.app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    const qint64 pid = app.processId();
    EXPECT_TRUE(waitUntil([&] { return windowShown(pid, QStringLiteral("Brimtile")); }, std::chrono::seconds(20)))
        << app.errorOutput().constData();
    EXPECT_TRUE(app.errorOutput().contains("a login start where no tray shows the app"));
    EXPECT_EQ(watcher.refused > 0, c.refuse);

    watcher.refuse = false;
    watcher.panelReads = true;
    watcher.setHostRegistered(true);
    EXPECT_TRUE(app.waitForLog("a panel shows the tray item")) << app.errorOutput().constData();
    EXPECT_EQ(watcher.items.size(), 1u);
    EXPECT_EQ(qtMadeItems(bus), QStringList());
    tray.poll();
    EXPECT_EQ(tray.docked(), 0) << "in the X11 tray too";
}

const NoPanelCase noPanelCases[] = {
    {"watcherWithoutAPanel", false, false, true},
    {"watcherThatRefusesTheItem", true, true, true},
    // KDE's kded5 when plasmashell never started.
    {"watcherWhosePanelNeverReadsTheItem", true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Table, StatusNotifierNoPanel, testing::ValuesIn(noPanelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An X11 system tray that starts a second after the app (a login where the
// panel starts with the autostarted apps): the icon docks there, drawn in
// the colour the tray asks for, and the login start shows no window. The
// tray leaves and another one comes: the icon docks in that one.
TEST(StatusNotifier, AnX11TrayThatStartsAfterTheAppGetsTheIconAndALoginStartShowsNoWindow)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    DesktopApp desktop;
    ASSERT_FALSE(desktop.bus.address().isEmpty()) << "no private message bus";
    AppUnderTest &app = desktop.app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    ASSERT_TRUE(app.waitForLog("the way in: the main window")) << app.errorOutput().constData();
    brimtile::test::spin(std::chrono::seconds(1));
    {
        const std::uint32_t light = 0xdcdcdc;
        X11SystemTray tray({light, true});
        ASSERT_TRUE(tray.isOwner());
        EXPECT_TRUE(waitUntil([&] { return tray.poll(), tray.alive() == 1; }, std::chrono::seconds(20)))
            << app.errorOutput().constData();
        EXPECT_TRUE(waitUntil([&] { return tray.poll(), tray.iconPixelsOf(light) > 20; }, std::chrono::seconds(10)))
            << "the glyph is not drawn in the tray's colour: " << tray.iconPixelsOf(light);
        EXPECT_EQ(tray.iconPixelsOf(0x000000), 0);
        EXPECT_TRUE(app.waitForLog("started at login: no window")) << app.errorOutput().constData();
    }
    EXPECT_TRUE(app.waitForLog("the way in: the main window", 2)) << app.errorOutput().constData();
    X11SystemTray again;
    ASSERT_TRUE(again.isOwner());
    EXPECT_TRUE(waitUntil([&] { return again.poll(), again.alive() == 1; }, std::chrono::seconds(20)))
        << app.errorOutput().constData();
    // Past the login start's wait: the window never showed.
    brimtile::test::spin(std::chrono::seconds(2));
    EXPECT_FALSE(windowShown(app.processId(), QStringLiteral("Brimtile")));
    EXPECT_FALSE(app.errorOutput().contains("a login start where no tray shows the app"));
}

// A panel whose watcher comes a second and a half after a login start (it
// owns the watcher itself, as XFCE's does): the item registers there and no
// window shows.
TEST(StatusNotifier, ALoginStartWaitsForAPanelThatComesASecondLate)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    DesktopApp desktop;
    ASSERT_FALSE(desktop.bus.address().isEmpty()) << "no private message bus";
    QDBusConnection bus = desktop.bus.connect();
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.exportOn(bus, false));
    AppUnderTest &app = desktop.app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    ASSERT_TRUE(app.waitForLog("no panel's tray watcher on the bus")) << app.errorOutput().constData();
    brimtile::test::spin(std::chrono::milliseconds(1500));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(app.waitForLog("started at login: no window")) << app.errorOutput().constData();
    EXPECT_EQ(watcher.items.size(), 1u);
    brimtile::test::spin(std::chrono::seconds(2));
    EXPECT_FALSE(windowShown(app.processId(), QStringLiteral("Brimtile")));
}

// A watcher that holds the item and says a panel is there, whose panel
// reads the item only after the login start's first wait (Plasma's, started
// a second after the app): the login start waits for it, and no window
// shows.
TEST(StatusNotifier, ALoginStartWaitsForAPanelThatReadsTheItemLate)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    PanelDesktop panel;
    panel.watcher.readDelay = std::chrono::milliseconds(3500);
    ASSERT_EQ(panel.start(), "");
    AppUnderTest &app = panel.desktop.app;
    EXPECT_TRUE(app.waitForLog("started at login: no window")) << app.errorOutput().constData();
    EXPECT_TRUE(app.errorOutput().contains("a panel read the tray item")) << app.errorOutput().constData();
    EXPECT_FALSE(windowShown(app.processId(), QStringLiteral("Brimtile")));
}

// A watcher that never answers the registration: a login start waits for it
// only so long, then shows the main window.
TEST(StatusNotifier, ALoginStartShowsTheWindowWhenTheWatcherDoesNotAnswer)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    DesktopApp desktop;
    ASSERT_FALSE(desktop.bus.address().isEmpty()) << "no private message bus";
    QDBusConnection bus = desktop.bus.connect();
    StatusNotifierWatcher watcher;
    watcher.silent = true;
    ASSERT_TRUE(watcher.exportOn(bus));
    AppUnderTest &app = desktop.app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    EXPECT_TRUE(waitUntil([&] { return windowShown(app.processId(), QStringLiteral("Brimtile")); },
                          std::chrono::seconds(20)))
        << app.errorOutput().constData();
    EXPECT_TRUE(app.errorOutput().contains("a login start where no tray shows the app"))
        << app.errorOutput().constData();
    EXPECT_EQ(qtMadeItems(bus), QStringList());
}

// Without a tray to hold the item (no StatusNotifierWatcher on the bus),
// the main window is the only way in: it shows even at a login start,
// closing it keeps the app running, and starting the app again shows it.
TEST(StatusNotifier, WithoutATrayTheMainWindowShowsAtEveryStart)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    DesktopApp desktop;
    ASSERT_FALSE(desktop.bus.address().isEmpty()) << "no private message bus";
    AppUnderTest &app = desktop.app;
    ASSERT_TRUE(app.start()) << app.errorOutput().constData();
    const qint64 pid = app.processId();
    const QString main = QStringLiteral("Brimtile");
    ASSERT_TRUE(waitUntil([&] { return windowShown(pid, main); }, std::chrono::seconds(20)))
        << app.errorOutput().constData();

    ASSERT_TRUE(askWindowToClose(shownWindows(pid, main).constFirst()));
    EXPECT_TRUE(waitUntil([&] { return !windowShown(pid, main); }, std::chrono::seconds(20)));
    EXPECT_TRUE(app.isRunning());
    EXPECT_EQ(brimtile::test::curl({app.baseURL() + QStringLiteral("/api/v1/info")}).status, 200);

    EXPECT_EQ(app.startSecond(), 0);
    EXPECT_TRUE(waitUntil([&] { return windowShown(pid, main); }, std::chrono::seconds(20)))
        << app.errorOutput().constData();
}

// A window of the test's own on the same display, to take the focus from
// the app as another application's window would.
struct OtherWindow {
    QWindow window;

    OtherWindow()
    {
        window.setTitle(QStringLiteral("another application"));
        window.setGeometry(20, 20, 200, 120);
        window.show();
    }

    // Gives it the keyboard focus; false when the server did not move it.
    bool takeFocus()
    {
        const QString id = QString::number(window.winId());
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        return waitUntil([&] { return xdotool({QStringLiteral("getwindowfocus")}) == id; }, std::chrono::seconds(10));
    }
};

// The panel's click right after the app lost the focus: clicking the panel
// takes the focus from the app first, so a main window that had it less
// than a second before still counts as in front and the click hides it;
// later, the same click brings the window forward instead. (How long the
// click took to reach the app is the app's to say, in its log: on a busy
// machine it may be more than the second, and the window then comes
// forward.)
TEST(StatusNotifier, AClickHidesTheWindowThatWasInFrontOnlyWithinASecondOfTheAppLosingTheFocus)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    PanelDesktop panel;
    ASSERT_EQ(panel.start(), "");
    AppUnderTest &app = panel.desktop.app;
    const qint64 pid = app.processId();
    const QString main = QStringLiteral("Brimtile");
    OtherWindow other;
    const QByteArray left = "the app left; the main window had the focus: true";
    const QByteArray shows = "showing the main window";
    // How long before the click-th tray click the app had left, as it logged.
    const auto sinceLeft = [&](int click) -> qint64 {
        static const QRegularExpression line(QStringLiteral("a tray click;.*ms since the app left with it in front: (-?\\d+)"));
        auto matches = line.globalMatch(QString::fromUtf8(app.errorOutput()));
        for (int i = 1; matches.hasNext(); ++i) {
            const QRegularExpressionMatch match = matches.next();
            if (i == click)
                return match.captured(1).toLongLong();
        }
        return -2;
    };

    ASSERT_EQ(panel.clickToFront(std::chrono::seconds(30)), "");
    ASSERT_TRUE(other.takeFocus());
    ASSERT_TRUE(app.waitForLog(left)) << app.errorOutput().constData();
    panel.item->activate();
    ASSERT_TRUE(app.waitForLog("a tray click;", 2)) << app.errorOutput().constData();
    const qint64 quick = sinceLeft(2);
    ASSERT_GE(quick, 0) << app.errorOutput().constData();
    if (quick >= brimtile::MainWindowToggle::kInFrontGraceMs) {
        // The click came too late to count as just after (a busy machine):
        // the window comes forward instead.
        EXPECT_TRUE(app.waitForLog(shows, 2)) << "not brought forward after " << quick << " ms";
        return;
    }
    EXPECT_TRUE(waitUntil([&] { return !windowShown(pid, main); }, std::chrono::seconds(20))) << "not hidden";

    // Shown again, it loses the focus; a click two seconds later brings it
    // forward instead. (Without a window manager the server refuses the
    // app's focus request after another client took the focus, so the test
    // reads the app's choice from its log.)
    ASSERT_EQ(panel.clickToFront(std::chrono::seconds(20), 2), "");
    ASSERT_TRUE(other.takeFocus());
    ASSERT_TRUE(app.waitForLog(left, 2)) << app.errorOutput().constData();
    QThread::sleep(2);
    panel.item->activate();
    EXPECT_TRUE(app.waitForLog(shows, 3)) << "not brought forward" << app.errorOutput().constData();
    EXPECT_GE(sinceLeft(4), brimtile::MainWindowToggle::kInFrontGraceMs);
    EXPECT_TRUE(windowShown(pid, main));
}

// A minimised window comes back: the main window on the panel's click, the
// approval window when another device asks to pair.
TEST(StatusNotifier, MinimisedWindowsComeBackOnAClickOrAPairingRequest)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    PanelDesktop panel;
    ASSERT_EQ(panel.start(), "");
    AppUnderTest &app = panel.desktop.app;
    const qint64 pid = app.processId();
    const QString main = QStringLiteral("Brimtile");

    ASSERT_EQ(panel.clickToFront(std::chrono::seconds(30)), "");
    ASSERT_TRUE(minimiseWindow(shownWindows(pid, main).constFirst()));
    ASSERT_TRUE(waitUntil([&] { return !windowShown(pid, main); }, std::chrono::seconds(10)));
    // A minimised window is not in front, whenever it lost the focus.
    ASSERT_TRUE(app.waitForLog("the window Brimtile is now minimised")) << app.errorOutput().constData();
    panel.item->activate();
    EXPECT_TRUE(waitUntil([&] { return windowFocused(pid, main); }, std::chrono::seconds(20)))
        << "the minimised main window did not come back" << app.errorOutput().constData();

    const auto askToPair = [&](const char *device) {
        return brimtile::test::curl({QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                     QStringLiteral("--data-binary"),
                                     QStringLiteral(R"({"deviceId":"%1","deviceName":"Tablet","platform":"android"})")
                                         .arg(QLatin1String(device)),
                                     app.baseURL() + QStringLiteral("/api/v1/pair")})
            .status;
    };
    const QString approval = QStringLiteral("Pedido de conexão");
    ASSERT_EQ(askToPair("tablet-1"), 202);
    ASSERT_TRUE(waitUntil([&] { return windowShown(pid, approval); }, std::chrono::seconds(20)))
        << app.errorOutput().constData();
    ASSERT_TRUE(minimiseWindow(shownWindows(pid, approval).constFirst()));
    ASSERT_TRUE(waitUntil([&] { return !windowShown(pid, approval); }, std::chrono::seconds(10)));
    ASSERT_TRUE(app.waitForLog("the window Pedido de conexão is now minimised")) << app.errorOutput().constData();
    ASSERT_EQ(askToPair("tablet-2"), 202);
    EXPECT_TRUE(waitUntil([&] { return windowShown(pid, approval); }, std::chrono::seconds(20)))
        << "the minimised approval window did not come back";
}

#include "test_statusnotifier.moc"
