#include "platform/linux/dbustraymenu.h"

#include <utility>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QTimer>

namespace brimtile {

Q_LOGGING_CATEGORY(lcTrayMenu, "marlo.brimtile.traymenu")

// The types of the menu's D-Bus methods and signals. (QtDBus finds them by
// the names they are written with in the adaptor: hence no anonymous
// namespace and no aliases there.)

// (ia{sv}av): an entry, its properties and its children, each child a
// variant holding the same structure.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// (ia{sv}): an entry's properties.
struct DBusMenuProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuPropertiesList = QList<DBusMenuProperties>;

// (ias): the properties an entry no longer has.
struct DBusMenuRemovedProperties {
    int id = 0;
    QStringList names;
};
using MenuRemovedPropertiesList = QList<DBusMenuRemovedProperties>;

// (isvu): one event of EventGroup.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<DBusMenuEvent>;

} // namespace brimtile

Q_DECLARE_METATYPE(brimtile::DBusMenuLayout)
Q_DECLARE_METATYPE(brimtile::DBusMenuProperties)
Q_DECLARE_METATYPE(brimtile::DBusMenuRemovedProperties)
Q_DECLARE_METATYPE(brimtile::DBusMenuEvent)

namespace brimtile {

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayout &layout)
{
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout &child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayout &layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuProperties &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuProperties &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuRemovedProperties &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuRemovedProperties &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.names;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

namespace {

using KeyChords = QList<QStringList>;

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuProperties>();
        qDBusRegisterMetaType<MenuPropertiesList>();
        qDBusRegisterMetaType<DBusMenuRemovedProperties>();
        qDBusRegisterMetaType<MenuRemovedPropertiesList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<MenuEventList>();
        qDBusRegisterMetaType<KeyChords>();
        return true;
    }();
    Q_UNUSED(registered);
}

QVariantMap only(const QVariantMap &properties, const QStringList &names)
{
    if (names.isEmpty())
        return properties;
    QVariantMap kept;
    for (const QString &name : names) {
        if (properties.contains(name))
            kept.insert(name, properties.value(name));
    }
    return kept;
}

// Each kind of entry takes its ids from a range of its own, so that an
// entry's id says what it is: labels by their order among labels (from 1),
// separators by theirs, commands by their command. A menu holds far fewer
// than a thousand of each, so the ranges never meet.
constexpr int kSeparatorIds = 1000;
constexpr int kCommandIds = 2000;

// Keys by the names the panels' readers take them by. GTK's readers
// (libdbusmenu-gtk: XFCE's panel, Cinnamon's status icons, waybar) look a
// key up by its X keysym name (gtk_accelerator_parse, then
// gdk_keyval_from_name): "comma", "Delete", "Page_Up", never "," or "Del".
// Qt's readers (libdbusmenu-qt's importer: Plasma's and LXQt's panels) turn
// "plus" and "minus" into "+" and "-" and read the rest with
// QKeySequence::fromString, which takes Qt's key names in any case, and a
// printable key only as its character. Measured against GTK 3.24, and Qt
// 5.15 and 6.4 (alike):
// - both show letters, digits, F1 to F35, "plus", "minus", "space" and the
//   named keys below (from Escape on) but Page_Up, Page_Down and KP_Enter;
// - for the other printable keys ("comma", "period", "slash"…) and
//   Page_Up, Page_Down and KP_Enter, GTK's readers show the key and Qt's
//   show no shortcut on the entry; the character (",") would show on Qt's
//   and on no GTK one. The X name goes: GTK's readers are the more;
// - a sequence of several chords shows on Qt's only: GTK's take one chord.
// GNOME's AppIndicator extension shows no shortcut at all.
struct KeyName {
    int key;
    const char *name;
};
constexpr KeyName kKeyNames[] = {
    {Qt::Key_Space, "space"},
    {Qt::Key_Exclam, "exclam"},
    {Qt::Key_QuoteDbl, "quotedbl"},
    {Qt::Key_NumberSign, "numbersign"},
    {Qt::Key_Dollar, "dollar"},
    {Qt::Key_Percent, "percent"},
    {Qt::Key_Ampersand, "ampersand"},
    {Qt::Key_Apostrophe, "apostrophe"},
    {Qt::Key_ParenLeft, "parenleft"},
    {Qt::Key_ParenRight, "parenright"},
    {Qt::Key_Asterisk, "asterisk"},
    {Qt::Key_Plus, "plus"},
    {Qt::Key_Comma, "comma"},
    {Qt::Key_Minus, "minus"},
    {Qt::Key_Period, "period"},
    {Qt::Key_Slash, "slash"},
    {Qt::Key_Colon, "colon"},
    {Qt::Key_Semicolon, "semicolon"},
    {Qt::Key_Less, "less"},
    {Qt::Key_Equal, "equal"},
    {Qt::Key_Greater, "greater"},
    {Qt::Key_Question, "question"},
    {Qt::Key_At, "at"},
    {Qt::Key_BracketLeft, "bracketleft"},
    {Qt::Key_Backslash, "backslash"},
    {Qt::Key_BracketRight, "bracketright"},
    {Qt::Key_AsciiCircum, "asciicircum"},
    {Qt::Key_Underscore, "underscore"},
    {Qt::Key_QuoteLeft, "grave"},
    {Qt::Key_BraceLeft, "braceleft"},
    {Qt::Key_Bar, "bar"},
    {Qt::Key_BraceRight, "braceright"},
    {Qt::Key_AsciiTilde, "asciitilde"},
    {Qt::Key_Escape, "Escape"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Backspace, "BackSpace"},
    {Qt::Key_Return, "Return"},
    {Qt::Key_Enter, "KP_Enter"},
    {Qt::Key_Insert, "Insert"},
    {Qt::Key_Delete, "Delete"},
    {Qt::Key_Pause, "Pause"},
    {Qt::Key_Print, "Print"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},
    {Qt::Key_Left, "Left"},
    {Qt::Key_Up, "Up"},
    {Qt::Key_Right, "Right"},
    {Qt::Key_Down, "Down"},
    {Qt::Key_PageUp, "Page_Up"},
    {Qt::Key_PageDown, "Page_Down"},
    {Qt::Key_Menu, "Menu"},
};

// A key's name for the readers; a key not named above goes as Qt names it,
// which Qt's readers alone read.
QString keyName(Qt::Key key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return QString(QChar(key));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    for (const auto &[known, name] : kKeyNames) {
        if (known == key)
            return QString::fromLatin1(name);
    }
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

} // namespace

// The menu's object on the bus. Its errors go out through the menu, which
// QtDBus gives the call's context.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusTrayMenu &menu)
        : QDBusAbstractAdaptor(&menu)
        , m_menu(menu)
    {
        connect(&menu, &DBusTrayMenu::layoutChanged, this, [this](uint revision) { Q_EMIT LayoutUpdated(revision, 0); });
        connect(&menu, &DBusTrayMenu::propertiesChanged, this,
                [this](const QList<int> &ids, const QHash<int, QStringList> &removed) {
                    MenuPropertiesList updated;
                    for (const int id : ids) {
                        if (const DBusTrayMenu::Entry *entry = m_menu.entry(id))
                            updated.append({id, DBusTrayMenu::propertiesOf(entry->item)});
                    }
                    MenuRemovedPropertiesList gone;
                    for (auto it = removed.begin(); it != removed.end(); ++it)
                        gone.append({it.key(), it.value()});
                    Q_EMIT ItemsPropertiesUpdated(updated, gone);
                });
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, brimtile::DBusMenuLayout &layout)
    {
        if (parentId == 0) {
            layout.properties = only(DBusTrayMenu::rootProperties(), propertyNames);
            if (recursionDepth != 0) {
                for (const DBusTrayMenu::Entry &entry : m_menu.entries())
                    layout.children.append({entry.id, only(DBusTrayMenu::propertiesOf(entry.item), propertyNames), {}});
            }
        } else if (const DBusTrayMenu::Entry *entry = m_menu.entry(parentId)) {
            layout.id = entry->id;
            layout.properties = only(DBusTrayMenu::propertiesOf(entry->item), propertyNames);
        } else {
            unknown(parentId);
        }
        return m_menu.revision();
    }

    QList<brimtile::DBusMenuProperties> GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames)
    {
        MenuPropertiesList found;
        const auto add = [&](const DBusTrayMenu::Entry &entry) {
            found.append({entry.id, only(DBusTrayMenu::propertiesOf(entry.item), propertyNames)});
        };
        if (ids.isEmpty()) {
            for (const DBusTrayMenu::Entry &entry : m_menu.entries())
                add(entry);
            return found;
        }
        for (const int id : ids) {
            if (id == 0)
                found.append({0, only(DBusTrayMenu::rootProperties(), propertyNames)});
            else if (const DBusTrayMenu::Entry *entry = m_menu.entry(id))
                add(*entry);
        }
        return found;
    }

    QDBusVariant GetProperty(int id, const QString &name)
    {
        const QVariantMap properties = id == 0 ? DBusTrayMenu::rootProperties()
            : m_menu.entry(id)                 ? DBusTrayMenu::propertiesOf(m_menu.entry(id)->item)
                                               : QVariantMap();
        if (id != 0 && !m_menu.entry(id))
            unknown(id);
        else if (!properties.contains(name))
            m_menu.sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("menu entry %1 has no property %2").arg(id).arg(name));
        return QDBusVariant(properties.value(name));
    }

    void Event(int id, const QString &eventId, const QDBusVariant &, uint)
    {
        if (!run(id, eventId))
            unknown(id);
    }

    QList<int> EventGroup(const QList<brimtile::DBusMenuEvent> &events)
    {
        QList<int> errors;
        for (const DBusMenuEvent &event : events) {
            if (!run(event.id, event.eventId))
                errors.append(event.id);
        }
        if (!events.isEmpty() && errors.size() == events.size())
            m_menu.sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu entries"));
        return errors;
    }

    // The menu is built anew (the status line may have changed since it was
    // last built) and panels are told what changed, by the same signals as
    // any change, before the answer goes. So the answer asks for no more
    // reading: false, whatever changed, as Qt's own dbusmenu answers. A true
    // would be worse than useless: Plasma's and LXQt's reader (libdbusmenu-qt's
    // DBusMenuImporter) then reads the menu again and drops the next
    // LayoutUpdated it gets as already read, and that one is the next real
    // change. GNOME's AppIndicator extension and libdbusmenu-gtk (XFCE's
    // panel) follow the signals too; a true only has them read the layout
    // once more.
    bool AboutToShow(int id)
    {
        if (id == 0)
            m_menu.refresh();
        else if (!m_menu.entry(id))
            unknown(id);
        return false;
    }

    // As AboutToShow: no entry needs reading again once the signals went.
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
    {
        for (const int id : ids) {
            if (id == 0)
                m_menu.refresh();
            else if (!m_menu.entry(id))
                idErrors.append(id);
        }
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<brimtile::DBusMenuProperties> &updatedProps,
                                const QList<brimtile::DBusMenuRemovedProperties> &removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    void unknown(int id) { m_menu.sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu entry %1").arg(id)); }

    // Runs a click on entry id, after the answer to the panel has gone.
    // Other events (hovered, opened, closed) need nothing. False for an
    // unknown entry.
    bool run(int id, const QString &eventId)
    {
        if (id == 0)
            return true;
        const DBusTrayMenu::Entry *entry = m_menu.entry(id);
        if (!entry)
            return false;
        if (eventId == QLatin1String("clicked") && entry->item.enabled && entry->item.command != 0) {
            qCDebug(lcTrayMenu).noquote() << "the panel clicked the tray menu's" << entry->item.title;
            QTimer::singleShot(0, &m_menu, [menu = &m_menu, command = entry->item.command] { Q_EMIT menu->triggered(command); });
        }
        return true;
    }

    DBusTrayMenu &m_menu;
};

DBusTrayMenu::DBusTrayMenu(QObject *parent)
    : QObject(parent)
{
    registerTypes();
    new DBusMenuAdaptor(*this);
}

DBusTrayMenu::~DBusTrayMenu() = default;

QList<DBusTrayMenu::Entry> DBusTrayMenu::build() const
{
    QList<Entry> entries;
    int labels = 0;
    int separators = 0;
    for (const StatusMenuEntry &item : m_build ? m_build() : QList<StatusMenuEntry>()) {
        const int id = item.separator ? kSeparatorIds + ++separators
            : item.command == 0       ? ++labels
                                      : kCommandIds + item.command;
        entries.append({id, item});
    }
    return entries;
}

bool DBusTrayMenu::refresh()
{
    QList<Entry> entries = build();
    // The entries that were there before and read differently now: panels
    // that keep what they read of an entry (GNOME's AppIndicator extension
    // re-reads only the type of the entries it knows) learn it only from
    // their new properties.
    QList<int> changed;
    QHash<int, QStringList> removed;
    bool sameIds = entries.size() == m_entries.size();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &now = entries.at(i);
        sameIds = sameIds && now.id == m_entries.at(i).id;
        const Entry *before = entry(now.id);
        if (!before || before->item == now.item)
            continue;
        const QVariantMap nowProperties = propertiesOf(now.item);
        const QVariantMap beforeProperties = propertiesOf(before->item);
        if (nowProperties == beforeProperties)
            continue;
        changed.append(now.id);
        QStringList gone;
        for (const QString &name : beforeProperties.keys()) {
            if (!nowProperties.contains(name))
                gone.append(name);
        }
        if (!gone.isEmpty())
            removed.insert(now.id, gone);
    }
    m_entries = std::move(entries);
    if (sameIds && changed.isEmpty())
        return false;
    // The entries that stay first, under the ids panels know, then the new
    // set: a panel that re-reads the layout then finds the known entries up
    // to date and reads the new ones whole.
    if (!changed.isEmpty())
        Q_EMIT propertiesChanged(changed, removed);
    if (!sameIds) {
        ++m_revision;
        Q_EMIT layoutChanged(m_revision);
    }
    return true;
}

const DBusTrayMenu::Entry *DBusTrayMenu::entry(int id) const
{
    for (const Entry &entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QVariantMap DBusTrayMenu::rootProperties()
{
    return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
}

QVariantMap DBusTrayMenu::propertiesOf(const StatusMenuEntry &item)
{
    if (item.separator)
        return {{QStringLiteral("type"), QStringLiteral("separator")}};
    QVariantMap properties;
    // An underscore marks the access key; a plain one is written twice.
    QString label = item.title;
    properties.insert(QStringLiteral("label"), label.replace(QLatin1Char('_'), QStringLiteral("__")));
    properties.insert(QStringLiteral("enabled"), item.enabled);
    if (item.checkable) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), item.checked ? 1 : 0);
    }
    if (!item.shortcut.isEmpty())
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(KeyChords(shortcutKeys(item.shortcut))));
    return properties;
}

QList<QStringList> DBusTrayMenu::shortcutKeys(const QString &portable)
{
    // dbusmenu's names of the modifiers, in its order.
    static constexpr std::pair<Qt::KeyboardModifier, QLatin1StringView> kModifiers[] = {
        {Qt::ControlModifier, QLatin1StringView("Control")},
        {Qt::MetaModifier, QLatin1StringView("Super")},
        {Qt::AltModifier, QLatin1StringView("Alt")},
        {Qt::ShiftModifier, QLatin1StringView("Shift")},
    };
    const QKeySequence sequence(portable, QKeySequence::PortableText);
    QList<QStringList> chords;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        if (combination.key() == Qt::Key_unknown)
            return {};
        QStringList keys;
        for (const auto &[modifier, name] : kModifiers) {
            if (combination.keyboardModifiers().testFlag(modifier))
                keys.append(name);
        }
        keys.append(keyName(combination.key()));
        chords.append(keys);
    }
    return chords;
}

} // namespace brimtile

#include "dbustraymenu.moc"
