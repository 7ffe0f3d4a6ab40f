/*
 * Models how desktop panels read a D-Bus menu, as local caches that tests compare with the menu
 * itself. The base class hears the menu's change signals and hands them to its subclass, which
 * patches its cache by entry id or asks again with an asynchronous call. Answers come back through
 * watch(), whose count of open calls tells settle() when the cache has caught up. The subclasses
 * differ in what a re-read may overwrite and in how they fold several signals into one read.
 * wholeMenu() keeps no cache and builds its lines with the same describe().
 */
#include "shell/dbusmenureaders.h"

#include <utility>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QSet>
#include <QTimer>

#include "support/testsupport.h"

namespace brimtile::test {

namespace {

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");

// The second argument of ItemsPropertiesUpdated, a(ias): per entry, the
// properties it no longer has.
QList<std::pair<int, QStringList>> removedProperties(const QVariant &value)
{
    QList<std::pair<int, QStringList>> removed;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int id = 0;
        QStringList names;
        argument.beginStructure();
        argument >> id >> names;
        argument.endStructure();
        removed.append({id, names});
    }
    argument.endArray();
    return removed;
}

// Properties the new map does not name stay: {enabled=false, label=A} taking {label=B} becomes
// {enabled=false, label=B}.
void takeAll(QVariantMap &into, const QVariantMap &properties)
{
    for (auto it = properties.begin(); it != properties.end(); ++it)
        into.insert(it.key(), it.value());
}

// What libdbusmenu-qt's importer sets only when it makes an entry: it never
// changes them for an entry it has.
bool madeOnce(const QString &name)
{
    return name == QLatin1String("type") || name == QLatin1String("toggle-type")
        || name == QLatin1String("children-display");
}

void takeChangeable(QVariantMap &into, const QVariantMap &properties)
{
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (!madeOnce(it.key()))
            into.insert(it.key(), it.value());
    }
}

} // namespace

MenuReader::MenuReader(QDBusConnection bus, QString service, QString path)
    : m_bus(std::move(bus))
    , m_service(std::move(service))
    , m_path(std::move(path))
{
    // The slot is found by its text signature, so heard() has to stay a slot taking one
    // QDBusMessage. The subclasses send their first read after this, so a change made during that
    // read is heard too.
    for (const char *signal : {"LayoutUpdated", "ItemsPropertiesUpdated"})
        m_bus.connect(m_service, m_path, kInterface, QLatin1String(signal), this, SLOT(heard(QDBusMessage)));
}

bool MenuReader::settle()
{
    // The answer's content does not matter, only its place behind the signals. watch() counts the
    // call before it returns, so the wait below cannot see zero too early.
    watch(call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{0}), QStringList()}),
          [](const QDBusMessage &) {});
    return waitUntil([this] { return m_inFlight == 0 && !putOff(); });
}

// The map is sorted by name, so equal properties give equal lines. Entry 3 with label Quit and the
// shortcut Control, Q gives "3 label=Quit shortcut=[Control+Q]".
QString MenuReader::describe(int id, const QVariantMap &properties)
{
    QStringList parts{QString::number(id)};
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        QString value;
        // A compound value is still packed here, and toString() would give nothing for it. It is
        // read as a list of string lists whatever the property's name.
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

QDBusMessage MenuReader::call(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, kInterface, method);
    message.setArguments(arguments);
    return message;
}

void MenuReader::watch(const QDBusMessage &message, std::function<void(const QDBusMessage &)> done)
{
    ++m_inFlight;
    // The reader owns the watcher, so an answer still due when the reader is destroyed goes with
    // it and done is not run.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, method = message.member(), done = std::move(done)] {
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                if (reply.type() == QDBusMessage::ReplyMessage)
                    done(reply);
                else
                    ADD_FAILURE() << "the menu answered " << method.toStdString() << " with "
                                  << reply.errorName().toStdString();
                // Counted down only after done, which may send a follow-up: a layout read that
                // leads to readWhole() goes 1, 2, 1, then 0, so settle() sees no zero in between.
                // An error skips done but is counted down as well.
                --m_inFlight;
            });
}

AppIndicatorPanel::AppIndicatorPanel(QDBusConnection bus, QString service, QString path)
    : MenuReader(std::move(bus), std::move(service), std::move(path))
{
    // The top entry counts as known from the start, so update() does not list it as unseen.
    m_entries.insert(0, {});
    readLayout();
}

QStringList AppIndicatorPanel::view() const
{
    QStringList lines;
    for (const int id : m_entries.value(0).children)
        lines << describe(id, m_entries.value(id).properties);
    return lines;
}

void AppIndicatorPanel::open()
{
    watch(call(QStringLiteral("AboutToShow"), {0}), [this](const QDBusMessage &reply) {
        if (reply.arguments().value(0).toBool())
            readLayout();
    });
}

void AppIndicatorPanel::signalled(const QDBusMessage &message)
{
    if (message.member() == QLatin1String("LayoutUpdated")) {
        readLayout();
        return;
    }
    for (const MenuEntry &entry : readMenuEntries(message.arguments().value(0)))
        merge(entry.id, entry.properties);
    for (const auto &[id, names] : removedProperties(message.arguments().value(1))) {
        if (m_entries.contains(id)) {
            for (const QString &name : names)
                m_entries[id].properties.remove(name);
        }
    }
}

void AppIndicatorPanel::readLayout()
{
    // However many changes are heard during a read, they lead to one more: three signals set the
    // same flag.
    if (m_readingLayout) {
        m_layoutWanted = true;
        return;
    }
    m_readingLayout = true;
    m_layoutWanted = false;
    const QStringList typeOnly{QStringLiteral("type"), QStringLiteral("children-display")};
    watch(call(QStringLiteral("GetLayout"), {0, -1, typeOnly}), [this](const QDBusMessage &reply) {
        QList<int> unseen;
        update(readMenuEntry(reply.arguments().value(1).value<QDBusArgument>(), true), unseen);
        // Needs the child lists update() has just replaced. The unseen ids are all in this layout,
        // so they survive.
        forgetUnlisted();
        if (!unseen.isEmpty())
            readWhole(unseen);
        m_readingLayout = false;
        if (m_layoutWanted)
            readLayout();
    });
}

// Children are handled before their parent: when 0 holds 1 and 3, and 1 holds 2, a first layout
// lists 2, 1, 3 as unseen.
void AppIndicatorPanel::update(const MenuEntry &entry, QList<int> &unseen)
{
    QList<int> children;
    for (const MenuEntry &child : entry.children) {
        update(child, unseen);
        children << child.id;
    }
    if (m_entries.contains(entry.id)) {
        // Taken after the recursion, whose inserts could move what the hash holds. Properties are
        // merged but the child list is replaced, which is how a removed entry becomes unreachable.
        Known &known = m_entries[entry.id];
        takeAll(known.properties, entry.properties);
        known.children = children;
    } else {
        m_entries.insert(entry.id, {entry.properties, children});
        unseen << entry.id;
    }
}

// Walks the child lists from the top entry and drops what it does not reach, a removed submenu's
// contents included. Entry 0 is seeded, so it stays when the menu is empty.
void AppIndicatorPanel::forgetUnlisted()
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

void AppIndicatorPanel::readWhole(const QList<int> &ids)
{
    watch(call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(ids), QStringList()}),
          [this](const QDBusMessage &reply) {
              for (const MenuEntry &entry : readMenuEntries(reply.arguments().value(0)))
                  merge(entry.id, entry.properties);
          });
}

void AppIndicatorPanel::merge(int id, const QVariantMap &properties)
{
    // Checked first because operator[] would bring back an entry forgotten while its properties
    // were being read.
    if (m_entries.contains(id))
        takeAll(m_entries[id].properties, properties);
}

ImporterPanel::ImporterPanel(QDBusConnection bus, QString service, QString path)
    : MenuReader(std::move(bus), std::move(service), std::move(path))
{
    refresh(0);
}

QStringList ImporterPanel::view() const
{
    QStringList lines;
    for (const int id : m_order)
        lines << describe(id, m_actions.value(id));
    return lines;
}

void ImporterPanel::open()
{
    watch(call(QStringLiteral("AboutToShow"), {0}), [this](const QDBusMessage &reply) {
        if (reply.arguments().value(0).toBool() || m_order.isEmpty()) {
            // Marked before the read is sent, so a LayoutUpdated that arrives ahead of the answer
            // is dropped too. Opening twice before a signal still leaves one mark.
            m_refreshedByAboutToShow.insert(0);
            refresh(0);
        }
    });
}

void ImporterPanel::signalled(const QDBusMessage &message)
{
    if (message.member() == QLatin1String("LayoutUpdated")) {
        const int parent = message.arguments().value(1).toInt();
        if (m_refreshedByAboutToShow.remove(parent))
            return;
        // Tested before the insert, so only the first parent of a batch starts the timer.
        if (m_pendingLayouts.isEmpty())
            QTimer::singleShot(0, this, &ImporterPanel::readPending);
        m_pendingLayouts.insert(parent);
        return;
    }
    for (const MenuEntry &entry : readMenuEntries(message.arguments().value(0))) {
        if (m_actions.contains(entry.id))
            takeChangeable(m_actions[entry.id], entry.properties);
    }
    // A property taken away goes back to its default, but the check mark
    // stays as it was.
    for (const auto &[id, names] : removedProperties(message.arguments().value(1))) {
        if (!m_actions.contains(id))
            continue;
        for (const QString &name : names) {
            if (!madeOnce(name) && name != QLatin1String("toggle-state"))
                m_actions[id].remove(name);
        }
    }
}

void ImporterPanel::readPending()
{
    // Emptied first, so a signal heard later starts a new timer. putOff() turns false here, but
    // refresh() counts its calls before control returns to settle().
    const QSet<int> parents = std::exchange(m_pendingLayouts, {});
    for (const int parent : parents)
        refresh(parent);
}

void ImporterPanel::refresh(int parent)
{
    watch(call(QStringLiteral("GetLayout"), {parent, 1, QStringList()}), [this, parent](const QDBusMessage &reply) {
        // The menu is flat: only the top one has entries.
        if (parent != 0)
            return;
        const MenuEntry root = readMenuEntry(reply.arguments().value(1).value<QDBusArgument>(), true);
        QList<int> order;
        for (const MenuEntry &child : root.children)
            order << child.id;
        // m_order still holds the previous layout here. Going from 1, 2, 3 to 1, 3, 4 drops 2,
        // updates 1 and 3 within limits and takes 4 whole.
        for (const int id : std::as_const(m_order)) {
            if (!order.contains(id))
                m_actions.remove(id);
        }
        for (const MenuEntry &child : root.children) {
            const auto known = m_actions.find(child.id);
            if (known == m_actions.end())
                m_actions.insert(child.id, child.properties);
            else
                takeChangeable(*known, child.properties);
        }
        m_order = order;
    });
}

QStringList wholeMenu(QDBusConnection &bus, const QString &service, const QString &path)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, kInterface, QStringLiteral("GetLayout"));
    message.setArguments({0, -1, QStringList()});
    QDBusPendingCall pending = bus.asyncCall(message);
    waitUntil([&] { return pending.isFinished(); });
    const QDBusMessage reply = pending.reply();
    // A call that has not finished has an invalid message as its reply, so running out of time
    // fails here as an error does.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << "GetLayout: " << reply.errorName().toStdString();
        return {};
    }
    QStringList lines;
    // Submenus are fetched too, but only the top entries give lines, as in the panels' view().
    for (const MenuEntry &child : readMenuEntry(reply.arguments().value(1).value<QDBusArgument>(), true).children)
        lines << MenuReader::describe(child.id, child.properties);
    return lines;
}

} // namespace brimtile::test
