#pragma once

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QList>
#include <QQuickImageProvider>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

#include "platform/desktopappindex.h"

namespace brimtile {

// The installed applications for the app chooser: every listed desktop
// entry of the application folders, named in the app's language, filtered
// by query (a part of the name or of the id, case and accents aside).
// Roles: appId, name, iconSource ("image://appicon/<id>"). The list is read
// when the model is made and again whenever an application folder changes.
class AppChooserModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the application folders")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { AppIdRole = Qt::UserRole + 1, NameRole, IconSourceRole };

    AppChooserModel(QStringList folders, QString language, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int count() const { return int(m_shown.size()); }

    // The app at a row as {appId, name}, or an empty map.
    Q_INVOKABLE QVariantMap appAt(int row) const;
    // Reads the folders again.
    Q_INVOKABLE void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether an app matches a search text.
    static bool matches(const DesktopApp &app, const QString &search);
    // The image source of an app's icon.
    static QString iconSourceFor(const QString &appId);

Q_SIGNALS:
    void queryChanged();
    void countChanged();

private:
    void refilter();

    QStringList m_folders;
    QString m_language;
    QString m_query;
    QList<DesktopApp> m_apps;
    QList<DesktopApp> m_shown;
    QFileSystemWatcher m_watcher;
};

// Whether apps are installed, and their names, for the editor and the
// buttons page: looked up in the application folders on every call;
// revision changes whenever a folder changes, so that bindings that read it
// look again (an app removed meanwhile shows as not installed at once).
class InstalledApps final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the application folders")
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)
public:
    InstalledApps(QStringList folders, QString language, QObject *parent = nullptr);

    int revision() const { return m_revision; }
    Q_INVOKABLE bool isInstalled(const QString &appId) const;
    // The app's name in the app's language, or "" when it is not installed.
    Q_INVOKABLE QString name(const QString &appId) const;

Q_SIGNALS:
    void revisionChanged();

private:
    QStringList m_folders;
    QString m_language;
    int m_revision = 0;
    QFileSystemWatcher m_watcher;
};

// Draws an installed app's icon for QML as "image://appicon/<id>": the
// entry's Icon, an absolute image path or a name of the icon theme. An app
// that is not installed, or has no icon that can be drawn, gives a null
// image (the Image reports an error and shows nothing).
class AppIconProvider final : public QQuickImageProvider {
public:
    AppIconProvider(QStringList folders, QString language);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QStringList m_folders;
    QString m_language;
};

// Makes the watcher watch the folders that exist, and the parent of each
// one that does not (so that its making is noticed), and nothing else.
void watchApplicationFolders(QFileSystemWatcher &watcher, const QStringList &folders);

} // namespace brimtile
