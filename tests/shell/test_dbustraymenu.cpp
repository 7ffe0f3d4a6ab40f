// The tray menu as panels read it over com.canonical.dbusmenu, on a
// connection of the test's own to the menu (a peer connection, no bus): the
// entries' properties, the rebuild when a panel is about to open the menu
// and what panels are told then, and the panel's clicks. Then the app's menu
// over a real deck server, on a private session bus, as read by a panel
// that keeps what it read of the entries it knows.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>

#include "actions/privatebus.h"
#include "pages/pagesdeck.h"
#include "platform/linux/packagemanagerupdater.h"
#include "shell/dbusmenuentries.h"
#include "shell/dbussignals.h"
#include "platform/linux/dbustraymenu.h"
#include "shell/appwindows.h"
#include "support/testsupport.h"
#include "traymenu.h"
#include "updatesmodel.h"

using namespace brimtile;
using brimtile::test::waitUntil;
using brimtile::test::MenuEntry;
using brimtile::test::readMenuEntries;
using brimtile::test::readMenuEntry;

namespace {

const QString kPath = QStringLiteral("/Menu");

TrayMenuItem entry(const char *title, TrayMenuItem::Action action, bool enabled = true)
{
    TrayMenuItem item;
    item.title = QString::fromUtf8(title);
    item.action = action;
    item.enabled = enabled;
    return item;
}

TrayMenuItem separator()
{
    TrayMenuItem item;
    item.separator = true;
    return item;
}

// The menu served to a panel on the other end of a peer connection.
struct Served {
    QList<TrayMenuItem> items;
    DBusTrayMenu menu{[this] { return statusMenuEntries(items); }};
    QDBusServer server{QStringLiteral("unix:tmpdir=") + QDir::tempPath()};
    std::optional<QDBusConnection> panel;
    test::DBusSignals heard;

    explicit Served(QList<TrayMenuItem> start)
        : items(std::move(start))
    {
        menu.refresh();
        bool served = false;
        QObject::connect(&server, &QDBusServer::newConnection, &menu, [this, &served](const QDBusConnection &connection) {
            QDBusConnection menuSide = connection;
            served = menuSide.registerObject(kPath, &menu, QDBusConnection::ExportAdaptors);
        });
        panel = QDBusConnection::connectToPeer(server.address(), QStringLiteral("panel"));
        waitUntil([&] { return served; });
        for (const char *signal : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            panel->connect(QString(), kPath, DBusTrayMenu::kInterface, QLatin1String(signal), &heard,
                           SLOT(seen(QDBusMessage)));
    }

    ~Served() { QDBusConnection::disconnectFromPeer(QStringLiteral("panel")); }

    // The answer to a call, waited for with the event loop running (the
    // menu answers from this thread).
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString(), kPath, DBusTrayMenu::kInterface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = panel->asyncCall(message);
        waitUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

    // The revision and the whole layout.
    std::pair<uint, MenuEntry> layout()
    {
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            ADD_FAILURE() << "GetLayout: " << reply.errorName().toStdString() << " " << reply.errorMessage().toStdString();
            return {0, {}};
        }
        return {reply.arguments().at(0).toUInt(), readMenuEntry(reply.arguments().at(1).value<QDBusArgument>(), true)};
    }

    bool aboutToShow()
    {
        const QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

    QDBusMessage click(int id)
    {
        return call(QStringLiteral("Event"), {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    int idOf(const QString &label)
    {
        for (const MenuEntry &child : layout().second.children) {
            if (child.properties.value(QStringLiteral("label")) == label)
                return child.id;
        }
        return -1;
    }
};

QList<TrayMenuItem> usualMenu(bool keepAwake)
{
    TrayMenuItem awake = entry("Manter acordado", TrayMenuItem::Action::ToggleKeepAwake);
    awake.checkable = true;
    awake.checked = keepAwake;
    TrayMenuItem quit = entry("Sair do Brimtile", TrayMenuItem::Action::Quit);
    quit.shortcut = QStringLiteral("Ctrl+Q");
    return {entry("Deck em mesa_1.local:7272", TrayMenuItem::Action::None, false),
            entry("Copiar o link do deck", TrayMenuItem::Action::CopyDeckLink), awake, separator(),
            entry("Procurar atualizações", TrayMenuItem::Action::CheckForUpdates, false), quit};
}

} // namespace

TEST(DBusTrayMenu, EntriesCarryTheirLabelsFlagsTogglesSeparatorsAndShortcuts)
{
    Served served(usualMenu(true));
    const auto [revision, root] = served.layout();
    EXPECT_GT(revision, 0u);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    struct Want {
        const char *label; // empty for the separator
        bool enabled;
        int toggleState;   // -1: not a toggle
        QList<QStringList> shortcut;
    };
    const Want want[] = {
        {"Deck em mesa__1.local:7272", false, -1, {}}, // an underscore is no access key
        {"Copiar o link do deck", true, -1, {}},
        {"Manter acordado", true, 1, {}},
        {"", true, -1, {}},
        {"Procurar atualizações", false, -1, {}},
        {"Sair do Brimtile", true, -1, {{QStringLiteral("Control"), QStringLiteral("Q")}}},
    };
    ASSERT_EQ(root.children.size(), qsizetype(std::size(want)));
    QList<int> ids;
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap &p = root.children.at(qsizetype(i)).properties;
        ids.append(root.children.at(qsizetype(i)).id);
        const bool isSeparator = *want[i].label == 0;
        EXPECT_EQ(p.value(QStringLiteral("type")).toString() == QLatin1String("separator"), isSeparator);
        if (isSeparator)
            continue;
        EXPECT_EQ(p.value(QStringLiteral("label")).toString(), QString::fromUtf8(want[i].label));
        EXPECT_EQ(p.value(QStringLiteral("enabled")).toBool(), want[i].enabled);
        EXPECT_EQ(p.value(QStringLiteral("toggle-type")).toString(),
                  want[i].toggleState < 0 ? QString() : QStringLiteral("checkmark"));
        EXPECT_EQ(p.value(QStringLiteral("toggle-state"), -1).toInt(), want[i].toggleState);
        QList<QStringList> keys;
        if (p.contains(QStringLiteral("shortcut"))) {
            const auto argument = p.value(QStringLiteral("shortcut")).value<QDBusArgument>();
            argument >> keys;
        }
        EXPECT_EQ(keys, want[i].shortcut);
    }
    EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), ids.size()) << "ids are unique";
    EXPECT_FALSE(ids.contains(0));

    // The same entries, asked for by id and property.
    const QDBusMessage group =
        served.call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{ids.at(2)}),
                                                          QStringList{QStringLiteral("toggle-state")}});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    const QList<MenuEntry> read = readMenuEntries(group.arguments().value(0));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.front().properties, (QVariantMap{{QStringLiteral("toggle-state"), 1}}));
    const QDBusMessage label = served.call(QStringLiteral("GetProperty"), {ids.at(1), QStringLiteral("label")});
    EXPECT_EQ(label.arguments().value(0).value<QDBusVariant>().variant(), QStringLiteral("Copiar o link do deck"));
    EXPECT_EQ(served.call(QStringLiteral("GetProperty"), {999, QStringLiteral("label")}).type(), QDBusMessage::ErrorMessage);
}

// Shortcut text as dbusmenu names its keys: per chord, the modifiers in
// dbusmenu's order, then the key.
TEST(DBusTrayMenu, ShortcutsAreNamedAsDbusmenuNamesKeys)
{
    const struct {
        const char *portable;
        QList<QStringList> keys;
    } cases[] = {
        {"Ctrl+Q", {{"Control", "Q"}}},
        {"Ctrl+,", {{"Control", ","}}},
        {"Ctrl+Shift++", {{"Control", "Shift", "+"}}},
        {"Shift+Alt+Meta+Ctrl+F5", {{"Control", "Super", "Alt", "Shift", "F5"}}},
        {"Ctrl+K, Ctrl+S", {{"Control", "K"}, {"Control", "S"}}},
        {"Del", {{"Del"}}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.portable);
        EXPECT_EQ(DBusTrayMenu::shortcutKeys(QString::fromUtf8(c.portable)), c.keys);
    }
}

// A panel about to open the menu has it built anew: a changed entry is told
// as its new properties, a changed set of entries as a new layout, and an
// unchanged menu as nothing.
TEST(DBusTrayMenu, AboutToShowRebuildsTheMenuAndTellsPanelsWhatChanged)
{
    Served served(usualMenu(false));
    const auto [first, before] = served.layout();
    const int awakeId = served.idOf(QStringLiteral("Manter acordado"));
    const int quitId = served.idOf(QStringLiteral("Sair do Brimtile"));

    EXPECT_FALSE(served.aboutToShow()) << "nothing changed";
    test::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(served.heard.messages.isEmpty());

    // Keep-awake went on: that entry's new state, same layout.
    served.items = usualMenu(true);
    EXPECT_TRUE(served.aboutToShow());
    ASSERT_TRUE(waitUntil([&] { return !served.heard.messages.isEmpty(); }));
    QDBusMessage told = served.heard.messages.takeFirst();
    EXPECT_EQ(told.member(), QStringLiteral("ItemsPropertiesUpdated"));
    const QList<MenuEntry> updated = readMenuEntries(told.arguments().value(0));
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.front().id, awakeId);
    EXPECT_EQ(updated.front().properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    EXPECT_EQ(served.layout().first, first);

    // The deck stopped: the status line says so and the copy command is gone.
    // The status line keeps its id, and its new label is told as such
    // before the new layout.
    QList<TrayMenuItem> starting = usualMenu(true);
    starting[0].title = QStringLiteral("Iniciando…");
    starting.removeAt(1);
    const int statusId = before.children.front().id;
    const int copyId = served.idOf(QStringLiteral("Copiar o link do deck"));
    served.items = starting;
    EXPECT_TRUE(served.aboutToShow());
    ASSERT_TRUE(waitUntil([&] { return served.heard.messages.size() >= 2; }));
    told = served.heard.messages.takeFirst();
    EXPECT_EQ(told.member(), QStringLiteral("ItemsPropertiesUpdated"));
    const QList<MenuEntry> relabelled = readMenuEntries(told.arguments().value(0));
    ASSERT_EQ(relabelled.size(), 1);
    EXPECT_EQ(relabelled.front().id, statusId);
    EXPECT_EQ(relabelled.front().properties.value(QStringLiteral("label")), QStringLiteral("Iniciando…"));
    told = served.heard.messages.takeFirst();
    EXPECT_EQ(told.member(), QStringLiteral("LayoutUpdated"));
    const auto [second, after] = served.layout();
    EXPECT_GT(second, first);
    EXPECT_EQ(told.arguments().value(0).toUInt(), second);
    EXPECT_EQ(told.arguments().value(1).toInt(), 0);
    ASSERT_EQ(after.children.size(), before.children.size() - 1);
    EXPECT_EQ(after.children.front().properties.value(QStringLiteral("label")), QStringLiteral("Iniciando…"));
    // The entries that stayed keep their ids.
    EXPECT_EQ(after.children.front().id, statusId);
    EXPECT_EQ(served.idOf(QStringLiteral("Manter acordado")), awakeId);
    EXPECT_EQ(served.idOf(QStringLiteral("Sair do Brimtile")), quitId);
    // A click on the command the panel read before is refused, not run on
    // whatever took its place.
    QSignalSpy triggered(&served.menu, &DBusTrayMenu::triggered);
    EXPECT_EQ(served.click(copyId).type(), QDBusMessage::ErrorMessage);
    test::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(triggered.count(), 0);
}

TEST(DBusTrayMenu, ClicksRunEnabledCommandsOnly)
{
    Served served(usualMenu(false));
    QSignalSpy triggered(&served.menu, &DBusTrayMenu::triggered);
    const struct {
        const char *label;
        std::optional<TrayMenuItem::Action> runs;
    } cases[] = {
        {"Copiar o link do deck", TrayMenuItem::Action::CopyDeckLink},
        {"Manter acordado", TrayMenuItem::Action::ToggleKeepAwake},
        {"Sair do Brimtile", TrayMenuItem::Action::Quit},
        {"Procurar atualizações", std::nullopt}, // disabled
        {"Deck em mesa__1.local:7272", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        triggered.clear();
        const int id = served.idOf(QString::fromUtf8(c.label));
        ASSERT_GT(id, 0);
        EXPECT_EQ(served.click(id).type(), QDBusMessage::ReplyMessage);
        test::spin(std::chrono::milliseconds(50));
        ASSERT_EQ(triggered.count(), c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(triggered.front().front().toInt(), int(*c.runs));
        }
    }
    // A group of events: the unknown ids come back.
    const QDBusMessage reply = served.call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 555})});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(1)), QList<int>{555});
}

namespace {

// A panel that reads the menu as GNOME's AppIndicator extension does: on
// LayoutUpdated, and when AboutToShow answers true, it re-reads the layout
// asking only for "type" and "children-display"; for the entries it knows
// it updates only those and keeps every other property it has; entries it
// has not seen it reads whole (GetGroupProperties), once the layout is in;
// entries gone from the layout it forgets. Other changes reach it only
// through ItemsPropertiesUpdated, for the entries it knows. Calls are
// asynchronous, one layout read at a time, as the extension makes them.
class LazyPanel : public QObject {
    Q_OBJECT
public:
    LazyPanel(QDBusConnection bus, QString service, QString path)
        : m_bus(std::move(bus))
        , m_service(std::move(service))
        , m_path(std::move(path))
    {
        m_entries.insert(0, {});
        for (const char *signal : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            m_bus.connect(m_service, m_path, DBusTrayMenu::kInterface, QLatin1String(signal), this,
                          SLOT(heard(QDBusMessage)));
        readLayout();
    }

    // The menu as this panel would draw it: per entry, its id and the
    // properties it holds, in order.
    QStringList view() const
    {
        QStringList lines;
        for (const int id : m_entries.value(0).children)
            lines << describe(id, m_entries.value(id).properties);
        return lines;
    }

    // Waits until everything the menu said so far has been read: a round
    // trip to the menu (whose signals reach this panel before its answer),
    // then no call left in flight.
    bool settle()
    {
        auto answered = std::make_shared<bool>(false);
        auto *ping = new QDBusPendingCallWatcher(
            m_bus.asyncCall(call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{0}), QStringList()})),
            this);
        connect(ping, &QDBusPendingCallWatcher::finished, this, [answered, ping] {
            *answered = true;
            ping->deleteLater();
        });
        return waitUntil([&] { return *answered && m_inFlight == 0 && !m_layoutWanted; });
    }

    // The panel opens the menu.
    void open()
    {
        ++m_inFlight;
        watch(m_bus.asyncCall(call(QStringLiteral("AboutToShow"), {0})), [this](const QDBusMessage &reply) {
            if (reply.arguments().value(0).toBool())
                readLayout();
        });
    }

    static QString describe(int id, const QVariantMap &properties)
    {
        QStringList parts{QString::number(id)};
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            QString value;
            if (it.value().userType() == qMetaTypeId<QDBusArgument>()) {
                QList<QStringList> chords;
                it.value().value<QDBusArgument>() >> chords;
                for (const QStringList &chord : chords)
                    value += QLatin1Char('[') + chord.join(QLatin1Char('+')) + QLatin1Char(']');
            } else {
                value = it.value().toString();
            }
            parts << it.key() + QLatin1Char('=') + value;
        }
        return parts.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void heard(const QDBusMessage &message)
    {
        if (message.member() == QLatin1String("LayoutUpdated")) {
            readLayout();
            return;
        }
        const QList<MenuEntry> changed = readMenuEntries(message.arguments().value(0));
        for (const MenuEntry &entry : changed) {
            if (m_entries.contains(entry.id)) {
                for (auto it = entry.properties.begin(); it != entry.properties.end(); ++it)
                    m_entries[entry.id].properties.insert(it.key(), it.value());
            }
        }
        const auto removed = message.arguments().value(1).value<QDBusArgument>();
        removed.beginArray();
        while (!removed.atEnd()) {
            int id = 0;
            QStringList names;
            removed.beginStructure();
            removed >> id >> names;
            removed.endStructure();
            if (m_entries.contains(id)) {
                for (const QString &name : names)
                    m_entries[id].properties.remove(name);
            }
        }
        removed.endArray();
    }

private:
    struct Known {
        QVariantMap properties;
        QList<int> children;
    };

    QDBusMessage call(const QString &method, const QVariantList &arguments) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, DBusTrayMenu::kInterface, method);
        message.setArguments(arguments);
        return message;
    }

    void watch(const QDBusPendingCall &pending, std::function<void(const QDBusMessage &)> done)
    {
        auto *watcher = new QDBusPendingCallWatcher(pending, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done = std::move(done)] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            if (reply.type() == QDBusMessage::ReplyMessage)
                done(reply);
            else
                ADD_FAILURE() << "the menu answered " << reply.errorName().toStdString();
            --m_inFlight;
        });
    }

    // One layout read at a time; a change heard meanwhile asks for another.
    void readLayout()
    {
        if (m_readingLayout) {
            m_layoutWanted = true;
            return;
        }
        m_readingLayout = true;
        m_layoutWanted = false;
        ++m_inFlight;
        const QStringList typeOnly{QStringLiteral("type"), QStringLiteral("children-display")};
        watch(m_bus.asyncCall(call(QStringLiteral("GetLayout"), {0, -1, typeOnly})), [this](const QDBusMessage &reply) {
            QList<int> unseen;
            update(readMenuEntry(reply.arguments().value(1).value<QDBusArgument>(), true), unseen);
            forgetUnlisted();
            if (!unseen.isEmpty())
                readWhole(unseen);
            m_readingLayout = false;
            if (m_layoutWanted)
                readLayout();
        });
    }

    void update(const MenuEntry &entry, QList<int> &unseen)
    {
        QList<int> children;
        for (const MenuEntry &child : entry.children) {
            update(child, unseen);
            children << child.id;
        }
        if (m_entries.contains(entry.id)) {
            Known &known = m_entries[entry.id];
            for (auto it = entry.properties.begin(); it != entry.properties.end(); ++it)
                known.properties.insert(it.key(), it.value());
            known.children = children;
        } else {
            m_entries.insert(entry.id, {entry.properties, children});
            unseen << entry.id;
        }
    }

    void forgetUnlisted()
    {
        QSet<int> listed{0};
        QList<int> toVisit{0};
        while (!toVisit.isEmpty()) {
            for (const int child : m_entries.value(toVisit.takeFirst()).children) {
                listed.insert(child);
                toVisit << child;
            }
        }
        m_entries.removeIf([&](QHash<int, Known>::iterator it) { return !listed.contains(it.key()); });
    }

    void readWhole(const QList<int> &ids)
    {
        ++m_inFlight;
        watch(m_bus.asyncCall(call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(ids), QStringList()})),
              [this](const QDBusMessage &reply) {
                  for (const MenuEntry &entry : readMenuEntries(reply.arguments().value(0))) {
                      if (m_entries.contains(entry.id)) {
                          for (auto it = entry.properties.begin(); it != entry.properties.end(); ++it)
                              m_entries[entry.id].properties.insert(it.key(), it.value());
                      }
                  }
              });
    }

    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QHash<int, Known> m_entries;
    int m_inFlight = 0;
    bool m_readingLayout = false;
    bool m_layoutWanted = false;
};

// The whole menu, every property of every entry, in one read.
QStringList fullView(QDBusConnection &bus, const QString &service, const QString &path)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, DBusTrayMenu::kInterface, QStringLiteral("GetLayout"));
    message.setArguments({0, -1, QStringList()});
    QDBusPendingCall pending = bus.asyncCall(message);
    waitUntil([&] { return pending.isFinished(); });
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << "GetLayout: " << reply.errorName().toStdString();
        return {};
    }
    QStringList lines;
    for (const MenuEntry &child : readMenuEntry(reply.arguments().value(1).value<QDBusArgument>(), true).children)
        lines << LazyPanel::describe(child.id, child.properties);
    return lines;
}

} // namespace

// The app's tray menu, on a private session bus, follows the deck server
// through its states while a panel that keeps what it read of known entries
// (as GNOME's does) watches it: after every change, and after every opening,
// that panel's menu is the whole menu as the app gives it.
TEST(DBusTrayMenu, APanelThatKeepsKnownEntriesSeesTheMenuAsItIsThroughEveryServerState)
{
    test::PrivateBus bus;
    if (!bus.problem().isEmpty())
        BRIMTILE_SKIP() << bus.problem().toStdString();

    // The deck's only port is taken before it starts.
    auto busy = std::make_unique<QTcpServer>();
    ASSERT_TRUE(busy->listen(QHostAddress::LocalHost));
    const quint16 port = busy->serverPort();
    test::PagesDeck deck(QStringLiteral("mesa.local"), false, port);
    PackageManagerUpdater updater;
    UpdatesModel updates(updater, QStringLiteral("brimtile.app"));
    TrayMenu tray({deck.core->server(), deck.core->keepAwake(), deck.core->identity()}, deck.clipboard, updates);
    DBusTrayMenu menu([&] { return statusMenuEntries(tray.items()); });
    QObject::connect(&deck.core->server(), &Server::statusChanged, &menu, &DBusTrayMenu::refresh);
    QObject::connect(&tray, &TrayMenu::keepAwakeChanged, &menu, &DBusTrayMenu::refresh);

    QDBusConnection app = bus.connect();
    ASSERT_TRUE(app.registerObject(kPath, &menu, QDBusConnection::ExportAdaptors));
    QDBusConnection panelBus = bus.connect();
    LazyPanel panel(panelBus, app.baseService(), kPath);

    const auto status = [&] { return fullView(panelBus, app.baseService(), kPath).value(0).toStdString(); };
    const auto sameMenu = [&](const char *state) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(panel.settle());
        const QStringList whole = fullView(panelBus, app.baseService(), kPath);
        EXPECT_EQ(panel.view().join(QLatin1Char('\n')).toStdString(), whole.join(QLatin1Char('\n')).toStdString());
        // Opened, the menu reads the same.
        panel.open();
        ASSERT_TRUE(panel.settle());
        EXPECT_EQ(panel.view().join(QLatin1Char('\n')).toStdString(), whole.join(QLatin1Char('\n')).toStdString());
    };
    const auto keepAwake = [&](bool on) {
        deck.core->keepAwake().setActive(on);
        ASSERT_TRUE(waitUntil([&] { return deck.core->keepAwake().isActive() == on; }));
    };

    sameMenu("starting");
    EXPECT_NE(status().find("Iniciando"), std::string::npos) << status();

    deck.core->start();
    ASSERT_TRUE(waitUntil([&] { return deck.core->server().status().kind == ServerStatus::Kind::Failed; }));
    sameMenu("ports busy");
    EXPECT_NE(status().find("ocupadas"), std::string::npos) << status();

    // "Tentar de novo" once the port is free.
    busy.reset();
    deck.core->server().start();
    ASSERT_TRUE(waitUntil([&] { return deck.core->server().status().isRunning(); }));
    sameMenu("running");
    EXPECT_NE(status().find("Deck em mesa.local"), std::string::npos) << status();

    keepAwake(true);
    sameMenu("keep-awake on");

    // The listener dies: the deck is off the air again.
    QTcpServer *listener = deck.core->server().findChild<QTcpServer *>();
    ASSERT_TRUE(listener);
    listener->close();
    Q_EMIT listener->acceptError(QAbstractSocket::NetworkError);
    ASSERT_TRUE(waitUntil([&] { return !deck.core->server().status().isRunning(); }));
    sameMenu("stopped again");
    EXPECT_EQ(status().find("Deck em"), std::string::npos) << status();

    keepAwake(false);
    sameMenu("keep-awake off");

    deck.core->server().start();
    ASSERT_TRUE(waitUntil([&] { return deck.core->server().status().isRunning(); }));
    sameMenu("running again");
}

#include "test_dbustraymenu.moc"
