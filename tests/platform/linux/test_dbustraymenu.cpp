// The tray menu as panels read it over com.canonical.dbusmenu, on a private
// session bus: the
// entries' properties, the rebuild when a panel is about to open the menu
// and what panels are told then, the panels' clicks, and the menu as
// GNOME's and Plasma's readers keep it through a run of changes.

#include <gtest/gtest.h>

#include <optional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>

#include "actions/privatebus.h"
#include "platform/linux/dbustraymenu.h"
#include "shell/dbusmenuentries.h"
#include "shell/dbusmenureaders.h"
#include "shell/dbussignals.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::MenuEntry;
using brimtile::test::readMenuEntries;
using brimtile::test::readMenuEntry;
using brimtile::test::waitUntil;

namespace {

const QString kPath = QStringLiteral("/Menu");

// The commands of the menus here.
enum Command { CopyLink = 1, KeepAwake, CheckForUpdates, Quit, ShowSettings };

StatusMenuEntry entry(const char *title, int command, bool enabled = true)
{
    StatusMenuEntry item;
    item.title = QString::fromUtf8(title);
    item.command = command;
    item.enabled = enabled;
    return item;
}

StatusMenuEntry separator()
{
    StatusMenuEntry item;
    item.separator = true;
    return item;
}

// The menu on a private session bus, read by panels on connections of their
// own.
struct Served {
    test::PrivateBus bus;
    QList<StatusMenuEntry> items;
    DBusTrayMenu menu;
    QDBusConnection app = bus.connect();
    // The first panel, and the signals it heard.
    QDBusConnection panel = bus.connect();
    test::DBusSignals heard;

    explicit Served(QList<StatusMenuEntry> start)
        : items(std::move(start))
    {
        menu.setBuild([this] { return items; });
        menu.refresh();
        if (!bus.problem().isEmpty())
            return;
        EXPECT_TRUE(app.registerObject(kPath, &menu, QDBusConnection::ExportAdaptors))
            << app.lastError().message().toStdString();
        for (const char *signal : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            panel.connect(service(), kPath, DBusTrayMenu::kInterface, QLatin1String(signal), &heard,
                          SLOT(seen(QDBusMessage)));
    }

    ~Served() { app.unregisterObject(kPath); }

    // The menu's name on the bus.
    QString service() const { return app.baseService(); }

    // Another panel's connection to the bus.
    QDBusConnection connectPanel() { return bus.connect(); }

    // The answer to a call, waited for with the event loop running (the
    // menu answers from this thread).
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service(), kPath, DBusTrayMenu::kInterface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = panel.asyncCall(message);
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

    // AboutToShow(0): its answer, or none for an error.
    std::optional<bool> aboutToShow()
    {
        const QDBusMessage reply = call(QStringLiteral("AboutToShow"), {0});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return std::nullopt;
        return reply.arguments().constFirst().toBool();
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

QList<StatusMenuEntry> usualMenu(bool keepAwake)
{
    StatusMenuEntry awake = entry("Manter acordado", KeepAwake);
    awake.checkable = true;
    awake.checked = keepAwake;
    StatusMenuEntry quit = entry("Sair do Brimtile", Quit);
    quit.shortcut = QStringLiteral("Ctrl+Q");
    return {entry("Deck em mesa_1.local:7272", 0, false), entry("Copiar o link do deck", CopyLink), awake, separator(),
            entry("Procurar atualizações", CheckForUpdates, false), quit};
}

#define NEEDS_BUS(served)                                                                                              \
    if (!(served).bus.problem().isEmpty())                                                                             \
    BRIMTILE_SKIP() << (served).bus.problem().toStdString()

} // namespace

TEST(DBusTrayMenu, EntriesCarryTheirLabelsFlagsTogglesSeparatorsAndShortcuts)
{
    Served served(usualMenu(true));
    NEEDS_BUS(served);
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

namespace {

// Shortcuts, the names the menu sends for them, and what the panels' readers
// show of those: GTK's (libdbusmenu-gtk: XFCE's panel, Cinnamon's status
// icons, waybar) and Qt's (libdbusmenu-qt: Plasma's and LXQt's panels).
// Empty: the entry shows no shortcut.
const struct ShortcutCase {
    const char *portable;
    QList<QStringList> keys;
    const char *gtk;
    const char *qt;
} kShortcuts[] = {
    {"Ctrl+Q", {{"Control", "Q"}}, "Ctrl+Q", "Ctrl+Q"},
    {"Ctrl+7", {{"Control", "7"}}, "Ctrl+7", "Ctrl+7"},
    {"Ctrl+,", {{"Control", "comma"}}, "Ctrl+,", ""},
    {"Ctrl+/", {{"Control", "slash"}}, "Ctrl+/", ""},
    {"Ctrl+Shift++", {{"Control", "Shift", "plus"}}, "Shift+Ctrl++", "Ctrl+Shift++"},
    {"Ctrl+-", {{"Control", "minus"}}, "Ctrl+-", "Ctrl+-"},
    {"Shift+Alt+Meta+Ctrl+F5", {{"Control", "Super", "Alt", "Shift", "F5"}}, "Shift+Ctrl+Alt+Super+F5", "Meta+Ctrl+Alt+Shift+F5"},
    {"Alt+Space", {{"Alt", "space"}}, "Alt+Space", "Alt+Space"},
    {"Del", {{"Delete"}}, "Delete", "Del"},
    {"Esc", {{"Escape"}}, "Escape", "Esc"},
    {"Ctrl+PgUp", {{"Control", "Page_Up"}}, "Ctrl+Page Up", ""},
    {"Ctrl+K, Ctrl+S", {{"Control", "K"}, {"Control", "S"}}, "", "Ctrl+K, Ctrl+S"},
    {"Ctrl+Nonsense", {}, "", ""},
    {"", {}, "", ""},
};

// What Qt's readers show for a shortcut (libdbusmenu-qt's
// DBusMenuShortcut::toKeySequence, then the QMenu's text): in every name
// "Super", "Control", "plus" and "minus" become "Meta", "Ctrl", "+" and "-"
// wherever they stand; the names are joined by "+", the chords by ", ", and
// the whole read by QKeySequence::fromString.
QString shownByQtReaders(const QList<QStringList> &chords)
{
    static const std::pair<QString, QString> kTokens[] = {
        {QStringLiteral("Super"), QStringLiteral("Meta")},
        {QStringLiteral("Control"), QStringLiteral("Ctrl")},
        {QStringLiteral("plus"), QStringLiteral("+")},
        {QStringLiteral("minus"), QStringLiteral("-")},
    };
    QStringList written;
    for (QStringList names : chords) {
        for (const auto &[from, to] : kTokens)
            names.replaceInStrings(from, to);
        written << names.join(QLatin1Char('+'));
    }
    return QKeySequence::fromString(written.join(QStringLiteral(", "))).toString(QKeySequence::NativeText);
}

} // namespace

// Per chord, the modifiers in dbusmenu's order, then the key by its X name.
TEST(DBusTrayMenu, ShortcutsNameTheirKeysAsGtkReadsThem)
{
    const auto text = [](const QList<QStringList> &chords) {
        QStringList written;
        for (const QStringList &chord : chords)
            written << QLatin1Char('[') + chord.join(QLatin1Char(' ')) + QLatin1Char(']');
        return written.join(QLatin1Char(' ')).toStdString();
    };
    for (const ShortcutCase &c : kShortcuts) {
        SCOPED_TRACE(c.portable);
        EXPECT_EQ(text(DBusTrayMenu::shortcutKeys(QString::fromUtf8(c.portable))), text(c.keys));
    }
}

// What each reader makes of the names sent: GTK's, asked through GTK
// itself (python3-gi), and Qt's, by its rule over Qt's own QKeySequence.
TEST(DBusTrayMenu, ShortcutsShowOnGtkAndQtReadersAsMeasured)
{
    QJsonArray shortcuts;
    for (const ShortcutCase &c : kShortcuts) {
        QJsonArray chords;
        for (const QStringList &chord : DBusTrayMenu::shortcutKeys(QString::fromUtf8(c.portable)))
            chords.append(QJsonArray::fromStringList(chord));
        shortcuts.append(chords);
    }
    QProcess gtk;
    gtk.start(QStringLiteral("/usr/bin/python3"), {test::testsDir() + QStringLiteral("/platform/linux/gtkshortcuts.py"),
                                                   QString::fromUtf8(QJsonDocument(shortcuts).toJson(QJsonDocument::Compact))});
    if (!gtk.waitForFinished(30000) || gtk.exitStatus() != QProcess::NormalExit || gtk.exitCode() != 0) {
        gtk.kill();
        BRIMTILE_SKIP() << "GTK 3 cannot be run through python3-gi here (Debian packages python3-gi, gir1.2-gtk-3.0): "
                        << gtk.readAllStandardError().toStdString();
    }
    const QStringList shownByGtk = QString::fromUtf8(gtk.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(shownByGtk.size(), qsizetype(std::size(kShortcuts)));
    for (size_t i = 0; i < std::size(kShortcuts); ++i) {
        const ShortcutCase &c = kShortcuts[i];
        SCOPED_TRACE(c.portable);
        EXPECT_EQ(shownByGtk.at(qsizetype(i)).toStdString(), c.gtk) << "GTK's readers";
        EXPECT_EQ(shownByQtReaders(DBusTrayMenu::shortcutKeys(QString::fromUtf8(c.portable))).toStdString(), c.qt)
            << "Qt's readers";
    }
}

// A panel about to open the menu has it built anew: a changed entry is told
// as its new properties, a changed set of entries as a new layout, and an
// unchanged menu as nothing. The panel is told before the answer, which
// then asks it for nothing more: it is false whatever changed.
TEST(DBusTrayMenu, AboutToShowRebuildsTheMenuAndTellsPanelsWhatChanged)
{
    Served served(usualMenu(false));
    NEEDS_BUS(served);
    const auto [first, before] = served.layout();
    const int awakeId = served.idOf(QStringLiteral("Manter acordado"));
    const int quitId = served.idOf(QStringLiteral("Sair do Brimtile"));

    EXPECT_EQ(served.aboutToShow(), false) << "nothing changed";
    test::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(served.heard.messages.isEmpty());

    // Keep-awake went on: that entry's new state, same layout.
    served.items = usualMenu(true);
    EXPECT_EQ(served.aboutToShow(), false);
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
    QList<StatusMenuEntry> starting = usualMenu(true);
    starting[0].title = QStringLiteral("Iniciando…");
    starting.removeAt(1);
    const int statusId = before.children.front().id;
    const int copyId = served.idOf(QStringLiteral("Copiar o link do deck"));
    served.items = starting;
    EXPECT_EQ(served.aboutToShow(), false);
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

    // The same through AboutToShowGroup: keep-awake went off; told, and no
    // id to read again.
    served.heard.messages.clear();
    served.items[1].checked = false;
    const QDBusMessage group = served.call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0})});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(0)), QList<int>());
    ASSERT_TRUE(waitUntil([&] { return !served.heard.messages.isEmpty(); }));
    told = served.heard.messages.takeFirst();
    EXPECT_EQ(told.member(), QStringLiteral("ItemsPropertiesUpdated"));
    const QList<MenuEntry> unchecked = readMenuEntries(told.arguments().value(0));
    ASSERT_EQ(unchecked.size(), 1);
    EXPECT_EQ(unchecked.front().id, awakeId);
    EXPECT_EQ(unchecked.front().properties.value(QStringLiteral("toggle-state")).toInt(), 0);
}

TEST(DBusTrayMenu, ClicksRunEnabledCommandsOnly)
{
    Served served(usualMenu(false));
    NEEDS_BUS(served);
    QSignalSpy triggered(&served.menu, &DBusTrayMenu::triggered);
    const struct {
        const char *label;
        std::optional<int> runs;
    } cases[] = {
        {"Copiar o link do deck", CopyLink},
        {"Manter acordado", KeepAwake},
        {"Sair do Brimtile", Quit},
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
            EXPECT_EQ(triggered.front().front().toInt(), *c.runs);
        }
    }
    // A group of events: the unknown ids come back.
    const QDBusMessage reply = served.call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 555})});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(1)), QList<int>{555});
}

namespace {

enum class Deck { Starting, PortsBusy, Running };

// The menu as the app lists it for a state of the deck.
QList<StatusMenuEntry> deckMenu(Deck deck, bool keepAwake)
{
    QList<StatusMenuEntry> items;
    switch (deck) {
    case Deck::Starting:
        items << entry("Iniciando…", 0, false);
        break;
    case Deck::PortsBusy:
        items << entry("As portas 7272–7292 estão ocupadas", 0, false);
        break;
    case Deck::Running:
        items << entry("Deck em mesa.local:7272", 0, false) << entry("Copiar o link do deck", CopyLink);
        break;
    }
    StatusMenuEntry awake = entry("Manter acordado", KeepAwake);
    awake.checkable = true;
    awake.checked = keepAwake;
    StatusMenuEntry settings = entry("Ajustes…", ShowSettings);
    settings.shortcut = QStringLiteral("Ctrl+,");
    StatusMenuEntry quit = entry("Sair do Brimtile", Quit);
    quit.shortcut = QStringLiteral("Ctrl+Q");
    items << awake << separator() << settings << quit;
    return items;
}

// Which panel opens the menu after each change.
struct Opener {
    const char *name;
    bool plasma;
};

void PrintTo(const Opener &opener, std::ostream *out)
{
    *out << opener.name;
}

class DBusTrayMenuReaders : public testing::TestWithParam<Opener> {};

} // namespace

// GNOME's panel and Plasma's, each reading the menu by its own reader's
// rules, both watch the menu through the deck's changes: some the app tells
// at once (as it does when the deck's state changes), others the menu finds
// when one of the panels opens it, which it does after every change. After
// each change, and after each opening, both panels hold the whole menu as
// it is. (Plasma's reader drops the LayoutUpdated that follows an
// AboutToShow that answered true.)
TEST_P(DBusTrayMenuReaders, BothPanelsSeeEveryChangeWithTheMenuOpenedInBetween)
{
    Served served(deckMenu(Deck::Starting, false));
    NEEDS_BUS(served);
    test::AppIndicatorPanel gnome(served.connectPanel(), served.service(), kPath);
    test::ImporterPanel plasma(served.connectPanel(), served.service(), kPath);
    test::MenuReader &opener = GetParam().plasma ? static_cast<test::MenuReader &>(plasma) : gnome;
    test::MenuReader &other = GetParam().plasma ? static_cast<test::MenuReader &>(gnome) : plasma;
    const auto bothHoldTheMenu = [&](const char *when) {
        SCOPED_TRACE(when);
        // The opener first: once its AboutToShow is answered, whatever the
        // menu found then has gone to both panels (each on a connection of
        // its own, whose calls reach the menu in no set order).
        for (test::MenuReader *panel : {&opener, &other}) {
            SCOPED_TRACE(panel == &gnome ? "GNOME's panel" : "Plasma's panel");
            ASSERT_TRUE(panel->settle());
        }
        const std::string whole = test::wholeMenu(served.panel, served.service(), kPath).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(gnome.view().join(QLatin1Char('\n')).toStdString(), whole) << "GNOME's panel";
        EXPECT_EQ(plasma.view().join(QLatin1Char('\n')).toStdString(), whole) << "Plasma's panel";
    };
    bothHoldTheMenu("at the start");

    const struct {
        const char *what;
        Deck deck;
        bool keepAwake;
        bool told; // at once; otherwise found when the menu opens
    } changes[] = {
        {"the deck comes up", Deck::Running, false, true},
        {"keep-awake goes on", Deck::Running, true, false},
        {"the deck stops", Deck::Starting, true, true},
        {"the ports are busy", Deck::PortsBusy, true, false},
        {"the deck comes up on a retry", Deck::Running, true, false},
        {"keep-awake goes off", Deck::Running, false, true},
        {"the deck stops again", Deck::Starting, false, true},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.what);
        served.items = deckMenu(change.deck, change.keepAwake);
        if (change.told) {
            served.menu.refresh();
            bothHoldTheMenu("told");
        }
        opener.open();
        bothHoldTheMenu("opened");
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, DBusTrayMenuReaders,
                         testing::Values(Opener{"GNOMEOpens", false}, Opener{"PlasmaOpens", true}),
                         [](const testing::TestParamInfo<Opener> &info) { return std::string(info.param.name); });
