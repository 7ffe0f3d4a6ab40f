#pragma once

#include <functional>

#include <QDBusContext>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "platform/statusitem.h"

namespace brimtile {

// The tray menu as panels read it over D-Bus (com.canonical.dbusmenu, the
// menu a StatusNotifierItem names): the entries of a TrayMenu, built anew
// whenever a panel is about to open the menu, with their labels, enabled
// flags, the check mark of toggles, separators and shortcuts. A panel's
// "clicked" event runs the entry's command through triggered().
//
// An entry's id says what it is, whatever state the menu is in: the status
// line (and any other label) by its order among labels, a separator by its
// order among separators, a command by its command. A click on an entry the
// panel read before a change reaches that entry, or nothing.
class DBusTrayMenu final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBusTrayMenu)
public:
    static inline const QString kInterface = QStringLiteral("com.canonical.dbusmenu");

    using Build = StatusItem::MenuBuild;

    // An empty menu until it is given where its entries come from.
    explicit DBusTrayMenu(QObject *parent = nullptr);
    ~DBusTrayMenu() override;

    // Where the entries come from from now on (build gives them as they
    // stand when it is called); panels learn of them on the next refresh().
    void setBuild(Build build) { m_build = std::move(build); }

    // Builds the menu anew. When it changed, tells panels: first the new
    // properties of the entries that stay and read differently
    // (ItemsPropertiesUpdated), then, when entries came or went, the new
    // layout (LayoutUpdated). True when panels were told anything.
    bool refresh();

    // The entries as panels read them now, by id; the layout's revision.
    struct Entry {
        int id = 0;
        StatusMenuEntry item;
    };
    const QList<Entry> &entries() const { return m_entries; }
    uint revision() const { return m_revision; }

    // An entry's dbusmenu properties (label, enabled, type, toggle-type,
    // toggle-state, shortcut); the menu's own (id 0) too.
    static QVariantMap propertiesOf(const StatusMenuEntry &item);
    static QVariantMap rootProperties();
    // A portable key sequence ("Ctrl+Q", "Ctrl+,") as dbusmenu names its
    // keys: per chord, the modifiers ("Control", "Super", "Alt", "Shift")
    // then the key by its X keysym name, as GTK's readers want it ("Q",
    // "comma", "Delete"; see dbustraymenu.cpp for what each panel's reader
    // shows). Nothing for text that names no keys.
    static QList<QStringList> shortcutKeys(const QString &portable);

    const Entry *entry(int id) const;

Q_SIGNALS:
    // A panel clicked a command.
    void triggered(int command);

    // To panels, through the D-Bus interface.
    // ids: the entries whose properties changed; removed: per id, the
    // properties they no longer have.
    void propertiesChanged(const QList<int> &ids, const QHash<int, QStringList> &removed);
    void layoutChanged(uint revision);

private:
    friend class DBusMenuAdaptor;
    QList<Entry> build() const;

    Build m_build;
    QList<Entry> m_entries;
    uint m_revision = 1;
};

} // namespace brimtile
