// The app as a GNOME user sees it: the real brimtile on GNOME Shell 43
// (headless, one virtual monitor) with Debian's AppIndicator extension,
// which shows tray items in the top bar, and the real Settings portal,
// which hands the desktop's light or dark preference to apps. Everything is
// judged from the shell's own screenshots: the tray icon stands out from
// the bar under either preference, and the main window follows the
// preference at start and live. The tray menu the extension shows lists
// what the app's menu lists after the deck's status changed. Where GNOME
// Shell is not installed the tests skip, or fail under the test command.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTcpServer>

#include "pages/contrast.h"
#include "shell/apptesting.h"
#include "shell/dbusmenuentries.h"
#include "shell/wayland/waylanddesktop.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace brimtile::test;

namespace {

// The tray's glyph against the bar: the bar's colour, the glyph's ink and
// how many of its pixels stand out from the bar by at least 3:1.
struct Glyph {
    Drawn drawn;
    int strongPixels = 0;
};

Glyph measureGlyph(const QImage &image, const QRect &area)
{
    Glyph glyph{drawnText(image, area)};
    glyph.strongPixels = pixelsReading(image, area, glyph.drawn.surface, 3.0);
    return glyph;
}

double meanLuminance(const QImage &image, const QRect &area)
{
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += luminance(image.pixelColor(x, y));
            ++count;
        }
    }
    return count ? sum / count : -1;
}

QRect rectOf(const QJsonObject &object)
{
    return QRect(object.value(QStringLiteral("x")).toInt(), object.value(QStringLiteral("y")).toInt(),
                 object.value(QStringLiteral("w")).toInt(), object.value(QStringLiteral("h")).toInt());
}

// The app's tray item in the top bar: where it is, and the file of the icon
// the extension shows (empty when it shows pixels it was given).
const QString kTrayScript = QStringLiteral(R"((() => {
  const items = Object.entries(Main.panel.statusArea)
    .filter(([key]) => key.startsWith('appindicator-')).map(([, item]) => item);
  if (items.length !== 1 || !items[0].visible) return null;
  const [x, y] = items[0].get_transformed_position();
  const [w, h] = items[0].get_transformed_size();
  let gicon = items[0]._icon ? items[0]._icon.gicon : null;
  if (gicon && gicon.gicon) gicon = gicon.gicon;
  const file = gicon && gicon.get_file ? gicon.get_file().get_path() : '';
  return {x: Math.round(x), y: Math.round(y), w: Math.round(w), h: Math.round(h), file};
})())");

// The app's main window: where it is, and which app GNOME takes it for.
QString windowScript(qint64 pid)
{
    return QStringLiteral(R"((() => {
  const actors = global.get_window_actors().filter(a => a.meta_window.get_pid() === %1
    && a.meta_window.get_title() === 'Brimtile' && a.visible);
  if (actors.length !== 1) return null;
  const w = actors[0].meta_window;
  const r = w.get_frame_rect();
  const app = imports.gi.Shell.WindowTracker.get_default().get_window_app(w);
  return {x: r.x, y: r.y, w: r.width, h: r.height, app: app ? app.get_id() : '', appId: w.get_wm_class()};
})())")
        .arg(pid);
}

// The app's tray menu as the extension shows it, opened: per entry "---"
// for a separator, else its label; and where the extension reads the menu
// from (the app's bus name and menu path).
const QString kTrayMenuScript = QStringLiteral(R"((() => {
  const items = Object.entries(Main.panel.statusArea)
    .filter(([key]) => key.startsWith('appindicator-')).map(([, item]) => item);
  if (items.length !== 1 || !items[0]._indicator || !items[0].menu) return null;
  const tray = items[0];
  if (!tray.menu.isOpen) tray.menu.open(false);
  const entries = tray.menu._getMenuItems().filter(it => it.visible).map(it =>
    it.constructor.name === 'PopupSeparatorMenuItem' ? '---' : (it.label ? it.label.get_text() : '?'));
  return {service: tray._indicator.busName, path: tray._indicator.menuPath, entries};
})())");

const QString kCloseTrayMenuScript = QStringLiteral(R"((() => {
  Object.entries(Main.panel.statusArea).filter(([key]) => key.startsWith('appindicator-'))
    .forEach(([, item]) => { if (item.menu) item.menu.close(false); });
  return true;
})())");

// The entries of a dbusmenu layout as the extension shows them: "---" for a
// separator, else the label with the app's doubled underscores single.
QStringList layoutEntries(const QDBusArgument &argument)
{
    QStringList entries;
    for (const MenuEntry &child : readMenuEntry(argument, true).children) {
        const QVariantMap &p = child.properties;
        if (!p.value(QStringLiteral("visible"), true).toBool())
            continue;
        entries << (p.value(QStringLiteral("type")) == QLatin1String("separator")
                        ? QStringLiteral("---")
                        : p.value(QStringLiteral("label")).toString().replace(QStringLiteral("__"), QStringLiteral("_")));
    }
    return entries;
}

// The app's whole range of ports (a first port and the 20 after it), each
// held on the address the app listens on; empty when no such range was
// found free.
std::vector<std::unique_ptr<QTcpServer>> holdPortRange()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 first = probeFirstPort();
        std::vector<std::unique_ptr<QTcpServer>> held;
        for (quint16 port = first; first != 0 && port <= first + 20; ++port) {
            held.push_back(std::make_unique<QTcpServer>());
            if (!held.back()->listen(QHostAddress::Any, port))
                break;
        }
        if (held.size() == 21 && held.back()->isListening())
            return held;
    }
    return {};
}

class Gnome : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_desktop.start(WaylandDesktop::Compositor::GnomeShell, [](WaylandDesktop &desktop) {
            // The app's desktop entry, as its package installs it, where the
            // shell looks for apps.
            const QString applications =
                desktop.environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/applications");
            QDir().mkpath(applications);
            QFile entry(QStringLiteral(BRIMTILE_DESKTOP_ENTRY));
            QFile copy(applications + QStringLiteral("/brimtile.desktop"));
            // Its program where it is here (the shell lists no entry whose
            // program it cannot find).
            if (entry.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
                copy.write(entry.readAll().replace("\nExec=brimtile\n", "\nExec=" BRIMTILE_APP_EXECUTABLE "\n"));
        });
    }

    static void TearDownTestSuite() { s_desktop.stop(); }

    void SetUp() override
    {
        BRIMTILE_NEEDS_DESKTOP(s_desktop);
        ASSERT_TRUE(prefer(QStringLiteral("default")));
    }

    void TearDown() override
    {
        if (app && app->isRunning())
            app->stop(SIGTERM);
    }

    static bool prefer(const QString &scheme)
    {
        return s_desktop->setSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), scheme);
    }

    // Starts the app in the desktop's session, natively on its Wayland
    // display, with its main window shown.
    void startApp()
    {
        app = std::make_unique<AppUnderTest>();
        s_desktop->joinSession(app->environment());
        app->environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        app->environment().insert(QStringLiteral("LANGUAGE"), QStringLiteral("pt_BR"));
        app->environment().remove(QStringLiteral("BRIMTILE_COLOR_SCHEME"));
        app->environment().remove(QStringLiteral("BRIMTILE_LOGIN_START"));
        ASSERT_TRUE(app->start()) << app->errorOutput().toStdString();
    }

    std::optional<QJsonObject> evalObject(const QString &script)
    {
        const std::optional<QString> result = s_desktop->eval(script);
        if (!result)
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(result->toUtf8());
        if (!document.isObject())
            return std::nullopt;
        return document.object();
    }

    // The main window's frame once the shell shows it.
    std::optional<QJsonObject> waitForWindow()
    {
        std::optional<QJsonObject> window;
        waitUntil([&] { return (window = evalObject(windowScript(app->processId()))).has_value(); },
                  std::chrono::seconds(30));
        return window;
    }

    // The mean luminance of the main window in a screenshot taken now, kept
    // as <name>.png for people to look at.
    double windowLuminance(const QJsonObject &window, const QString &name)
    {
        const QImage shot = s_desktop->screenshot();
        keep(shot, name);
        const QRect frame = rectOf(window).intersected(shot.rect());
        return frame.isEmpty() ? -1 : meanLuminance(shot, frame);
    }

    // Waits until the window's luminance passes the test, taking a
    // screenshot at a time; the last luminance seen.
    double waitForWindowLuminance(const QJsonObject &window, const QString &name, const std::function<bool(double)> &test)
    {
        double seen = -1;
        waitUntil([&] { return test(seen = windowLuminance(window, name)); }, std::chrono::seconds(5));
        return seen;
    }

    static void keep(const QImage &image, const QString &name)
    {
        QDir().mkpath(QStringLiteral(BRIMTILE_SHOTS_DIR));
        image.save(QStringLiteral(BRIMTILE_SHOTS_DIR "/gnome-") + name + QStringLiteral(".png"));
    }

    // The tray icon against the bar, in a screenshot taken once the
    // extension shows the item; the file it shows through out.
    Glyph trayGlyph(const QString &name, QString *file)
    {
        std::optional<QJsonObject> tray;
        waitUntil([&] { return (tray = evalObject(kTrayScript)).has_value(); }, std::chrono::seconds(20));
        if (!tray)
            return {};
        *file = tray->value(QStringLiteral("file")).toString();
        const QImage shot = s_desktop->screenshot();
        const QRect area = rectOf(*tray).intersected(shot.rect());
        if (area.isEmpty())
            return {};
        keep(shot.copy(QRect(area.left() - 200, 0, area.width() + 400, area.height()).intersected(shot.rect())), name);
        return measureGlyph(shot, area);
    }

    std::unique_ptr<AppUnderTest> app;
    static inline SuiteDesktop s_desktop;
};

constexpr double kLight = 0.6;
constexpr double kDark = 0.25;

} // namespace

TEST_F(Gnome, TrayIconStandsOutFromTheBarAndTheWindowFollowsTheDesktopLive)
{
    startApp();
    const std::optional<QJsonObject> window = waitForWindow();
    ASSERT_TRUE(window) << app->errorOutput().toStdString();
    // GNOME takes the window for the app of the desktop entry: the dock and
    // the window switcher show its name and icon.
    EXPECT_EQ(window->value(QStringLiteral("app")).toString(), QStringLiteral("brimtile.desktop"))
        << QJsonDocument(*window).toJson().toStdString();
    EXPECT_GT(waitForWindowLuminance(*window, QStringLiteral("light"), [](double l) { return l > kLight; }), kLight);

    // The icon is the named symbolic one, drawn in the bar's text colour.
    QString file;
    Glyph glyph = trayGlyph(QStringLiteral("tray-light"), &file);
    EXPECT_TRUE(file.endsWith(QStringLiteral("/brimtile-tray-symbolic.svg"))) << file.toStdString();
    EXPECT_GE(glyph.drawn.ratio(), 3.0) << glyph.drawn.ink.name().toStdString() << " against "
                                         << glyph.drawn.surface.name().toStdString();
    EXPECT_GE(glyph.strongPixels, 30) << "a glyph, not a speck";

    // Dark, then light again, without a restart.
    ASSERT_TRUE(prefer(QStringLiteral("prefer-dark")));
    EXPECT_LT(waitForWindowLuminance(*window, QStringLiteral("dark"), [](double l) { return l >= 0 && l < kDark; }), kDark);
    glyph = trayGlyph(QStringLiteral("tray-dark"), &file);
    EXPECT_GE(glyph.drawn.ratio(), 3.0) << glyph.drawn.ink.name().toStdString() << " against "
                                         << glyph.drawn.surface.name().toStdString();
    EXPECT_GE(glyph.strongPixels, 30);
    ASSERT_TRUE(prefer(QStringLiteral("default")));
    EXPECT_GT(waitForWindowLuminance(*window, QStringLiteral("light-again"), [](double l) { return l > kLight; }), kLight);
}

TEST_F(Gnome, StartedUnderTheDarkPreferenceTheWindowIsDarkFromItsFirstFrame)
{
    ASSERT_TRUE(prefer(QStringLiteral("prefer-dark")));
    startApp();
    // The first screenshot in which the shell shows the window at all.
    const std::optional<QJsonObject> window = waitForWindow();
    ASSERT_TRUE(window) << app->errorOutput().toStdString();
    const double first = windowLuminance(*window, QStringLiteral("dark-at-start"));
    EXPECT_GE(first, 0);
    EXPECT_LT(first, kDark);
}

// The ports are all taken when the app starts; once they are free, "Tentar
// de novo" on the general page puts the deck on the air. The menu the
// extension shows then lists what the app's menu lists: the extension keeps
// what it read of the entries it knows, so a status line that changed in the
// same step as the entries around it must reach it as such.
TEST_F(Gnome, TrayMenuShowsWhatTheAppListsAfterTheDeckComesUpOnARetry)
{
    std::vector<std::unique_ptr<QTcpServer>> held = holdPortRange();
    ASSERT_FALSE(held.empty()) << "no free range of 21 ports";
    app = std::make_unique<AppUnderTest>();
    s_desktop->joinSession(app->environment());
    app->environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    app->environment().insert(QStringLiteral("LANGUAGE"), QStringLiteral("pt_BR"));
    app->environment().insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    app->environment().insert(QStringLiteral("BRIMTILE_FIRST_PORT"), QString::number(held.front()->serverPort()));
    app->environment().remove(QStringLiteral("BRIMTILE_COLOR_SCHEME"));
    app->environment().remove(QStringLiteral("BRIMTILE_LOGIN_START"));
    // A paired device: the main window opens on the general page.
    seedDevice(*app);
    ASSERT_TRUE(app->launch());

    QDBusConnection bus = QDBusConnection::connectToBus(
        s_desktop->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("gnome-menu-reader"));
    ASSERT_TRUE(bus.isConnected());
    // The panel's menu and the app's own layout, read until they agree.
    QStringList shown;
    QStringList listed;
    const auto agree = [&] {
        const std::optional<QJsonObject> tray = evalObject(kTrayMenuScript);
        if (!tray)
            return false;
        shown.clear();
        for (const QJsonValue &entry : tray->value(QStringLiteral("entries")).toArray())
            shown << entry.toString();
        QDBusMessage call = QDBusMessage::createMethodCall(tray->value(QStringLiteral("service")).toString(),
                                                           tray->value(QStringLiteral("path")).toString(),
                                                           QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        call.setArguments({0, -1, QStringList()});
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return false;
        listed = layoutEntries(reply.arguments().at(1).value<QDBusArgument>());
        return !shown.isEmpty() && shown == listed;
    };
    const auto report = [&] {
        return "the panel shows\n  " + shown.join(QStringLiteral("\n  ")).toStdString() + "\nthe app lists\n  "
            + listed.join(QStringLiteral("\n  ")).toStdString() + "\n" + app->errorOutput().toStdString();
    };

    // The deck could not open: both say so.
    EXPECT_TRUE(waitUntil(agree, std::chrono::seconds(30))) << report();
    EXPECT_TRUE(listed.value(0).contains(QStringLiteral("ocupadas"))) << report();
    s_desktop->eval(kCloseTrayMenuScript);

    // The ports are freed and the general page's "Tentar de novo" pressed,
    // with the main window in front, as a person would.
    held.clear();
    ASSERT_TRUE(waitForWindow()) << app->errorOutput().toStdString();
    s_desktop->eval(QStringLiteral("global.get_window_actors().filter(a => a.meta_window.get_pid() === %1)"
                                   ".forEach(a => Main.activateWindow(a.meta_window)); true")
                        .arg(app->processId()));
    QProcess *press = s_desktop->run(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral(BRIMTILE_ATSPI_PRESS), QStringLiteral("Brimtile"),
                                      QStringLiteral("Tentar de novo"), QStringLiteral("30")});
    ASSERT_TRUE(press->waitForFinished(40000));
    ASSERT_EQ(press->exitCode(), 0) << press->readAll().toStdString();
    ASSERT_TRUE(app->waitForLog("deck server listening on port", 1, std::chrono::seconds(15))) << app->errorOutput().toStdString();

    // The deck is on the air: the panel's menu says so, open after open.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        EXPECT_TRUE(waitUntil(agree, std::chrono::seconds(10))) << report();
        EXPECT_TRUE(listed.value(0).startsWith(QStringLiteral("Deck em "))) << report();
        s_desktop->eval(kCloseTrayMenuScript);
    }
}
