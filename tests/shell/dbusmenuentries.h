#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace brimtile::test {

// A dbusmenu entry as a panel reads it back, (ia{sv}) or (ia{sv}av): its
// id, its properties and, for a layout, its children.
struct MenuEntry {
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    bool isSeparator() const { return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"); }
    bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
    QString toggleType() const { return properties.value(QStringLiteral("toggle-type")).toString(); }
    int toggleState() const { return properties.value(QStringLiteral("toggle-state"), -1).toInt(); }

    // The entry labelled label among this one and those under it, or none.
    const MenuEntry *find(const QString &wanted) const
    {
        if (label() == wanted)
            return this;
        for (const MenuEntry &child : children) {
            if (const MenuEntry *found = child.find(wanted))
                return found;
        }
        return nullptr;
    }
};

inline MenuEntry readMenuEntry(const QDBusArgument &argument, bool withChildren)
{
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    if (withChildren) {
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant child;
            argument >> child;
            entry.children.append(readMenuEntry(child.variant().value<QDBusArgument>(), true));
        }
        argument.endArray();
    }
    argument.endStructure();
    return entry;
}

// An array of (ia{sv}), as GetGroupProperties and ItemsPropertiesUpdated
// give them.
inline QList<MenuEntry> readMenuEntries(const QVariant &value)
{
    QList<MenuEntry> entries;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd())
        entries.append(readMenuEntry(argument, false));
    argument.endArray();
    return entries;
}

} // namespace brimtile::test
