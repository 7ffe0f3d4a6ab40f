#pragma once

#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "shell/dbusmenuentries.h"

namespace brimtile::test {

// A panel that reads a com.canonical.dbusmenu menu and keeps its own copy of
// it, by the rules of a real panel's reader, so that a test can compare what
// that panel would draw with the menu as it is. Calls are asynchronous, as
// the panels make them.
class MenuReader : public QObject {
    Q_OBJECT
public:
    // service is empty on a connection to the menu itself (a peer).
    MenuReader(QDBusConnection bus, QString service, QString path);

    // The menu as this panel would draw it: per entry, its id and the
    // properties it holds, in order.
    virtual QStringList view() const = 0;

    // The panel opens the menu: AboutToShow(0), and whatever the panel does
    // with the answer.
    virtual void open() = 0;

    // Waits until everything the menu said so far has been read: a round
    // trip to the menu (whose signals reach this panel before its answer),
    // then no call left in flight and no read put off.
    bool settle();

    // One line for an entry: its id and its properties, name=value, the
    // shortcut's chords as [Control+Q].
    static QString describe(int id, const QVariantMap &properties);

protected:
    QDBusMessage call(const QString &method, const QVariantList &arguments) const;
    // Sends the call and runs done with its answer; any error is a test
    // failure.
    void watch(const QDBusMessage &message, std::function<void(const QDBusMessage &)> done);
    // What this panel does with LayoutUpdated and ItemsPropertiesUpdated.
    virtual void signalled(const QDBusMessage &message) = 0;
    // A read put off for later (not yet a call in flight).
    virtual bool putOff() const { return false; }

private Q_SLOTS:
    void heard(const QDBusMessage &message) { signalled(message); }

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    int m_inFlight = 0;
};

// GNOME's AppIndicator extension (its dbusMenu.js): on LayoutUpdated, and
// when AboutToShow answers true, it re-reads the layout asking only for
// "type" and "children-display"; for the entries it knows it updates only
// those and keeps every other property it has; entries it has not seen it
// reads whole (GetGroupProperties), once the layout is in; entries gone from
// the layout it forgets. Other changes reach it only through
// ItemsPropertiesUpdated, for the entries it knows. One layout read at a
// time: a change heard meanwhile asks for another.
class AppIndicatorPanel final : public MenuReader {
    Q_OBJECT
public:
    AppIndicatorPanel(QDBusConnection bus, QString service, QString path);

    QStringList view() const override;
    void open() override;

protected:
    void signalled(const QDBusMessage &message) override;

private:
    struct Known {
        QVariantMap properties;
        QList<int> children;
    };

    void readLayout();
    void update(const MenuEntry &entry, QList<int> &unseen);
    void forgetUnlisted();
    void readWhole(const QList<int> &ids);
    void merge(int id, const QVariantMap &properties);

    QHash<int, Known> m_entries;
    bool m_readingLayout = false;
    bool m_layoutWanted = false;
};

// Plasma's (and LXQt's) reader, libdbusmenu-qt's DBusMenuImporter: it reads
// the layout whole (GetLayout(0, 1, [])) when it starts, and on
// LayoutUpdated after the event loop turns, once for all that came meanwhile.
// For an entry it knows it takes every property the layout gives except
// "type", "toggle-type" and "children-display", and keeps those it is not
// given; new entries it takes whole; entries gone from the layout it drops.
// ItemsPropertiesUpdated changes the entries it knows (a removed
// "toggle-state" leaves the check mark as it was). When AboutToShow answers
// true (or its menu is empty) it reads the layout again and marks the menu
// as read: the next LayoutUpdated for it is dropped unread.
class ImporterPanel final : public MenuReader {
    Q_OBJECT
public:
    ImporterPanel(QDBusConnection bus, QString service, QString path);

    // Its menu's entries in order, each with the properties it was made
    // with and those changed since.
    QStringList view() const override;
    void open() override;

protected:
    void signalled(const QDBusMessage &message) override;
    // A LayoutUpdated heard, whose read waits for the event loop to turn.
    bool putOff() const override { return !m_pendingLayouts.isEmpty(); }

private:
    void refresh(int parent);
    void readPending();

    QList<int> m_order;
    QHash<int, QVariantMap> m_actions;
    QSet<int> m_refreshedByAboutToShow;
    QSet<int> m_pendingLayouts;
};

// The whole menu, every property of every entry, in one read, as the lines
// of MenuReader::view().
QStringList wholeMenu(QDBusConnection &bus, const QString &service, const QString &path);

} // namespace brimtile::test
