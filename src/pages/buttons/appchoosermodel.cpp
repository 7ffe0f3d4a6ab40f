/*
 * Feeds QML with the installed desktop applications: a filtered list, lookups by id, and icons.
 * AppChooserModel keeps the full list in m_apps and the matching part in m_shown, which its model
 * methods read; refilter() rebuilds m_shown after a new query or a reload. InstalledApps and
 * AppIconProvider keep no list and look the app up on each call. The model and InstalledApps renew
 * their folder watches whenever a watched directory changes.
 */
#include "appchoosermodel.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>

namespace brimtile {

namespace {

// Lowers the case, splits accented letters into base and mark, and drops the marks:
// "Configurações" becomes "configuracoes". A letter without a decomposition, such as "ø", stays as
// it is.
QString folded(const QString &text)
{
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out;
}

} // namespace

// Only the difference from the current watches is applied, so a path that stays is not dropped and
// added again. A folder made since the last call is now watched itself, and its parent is let go
// unless another entry needs it.
void watchApplicationFolders(QFileSystemWatcher &watcher, const QStringList &folders)
{
    QStringList paths;
    for (const QString &folder : folders) {
        if (QFileInfo(folder).isDir()) {
            paths << folder;
            continue;
        }
        // Not there yet: its parent tells when it is made.
        const QString parent = QFileInfo(folder).absolutePath();
        if (QFileInfo(parent).isDir())
            paths << parent;
    }
    // Two missing folders can share a parent.
    paths.removeDuplicates();
    const QStringList watched = watcher.directories();
    QStringList fresh;
    for (const QString &path : paths) {
        if (!watched.contains(path))
            fresh << path;
    }
    QStringList stale;
    for (const QString &path : watched) {
        if (!paths.contains(path))
            stale << path;
    }
    // QFileSystemWatcher warns about an empty list, hence the two checks.
    if (!stale.isEmpty())
        watcher.removePaths(stale);
    if (!fresh.isEmpty())
        watcher.addPaths(fresh);
}

AppChooserModel::AppChooserModel(QStringList folders, QString language, QObject *parent)
    : QAbstractListModel(parent)
    , m_folders(std::move(folders))
    , m_language(std::move(language))
{
    m_apps = installedDesktopApps(m_folders, m_language);
    m_shown = m_apps;
    watchApplicationFolders(m_watcher, m_folders);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &AppChooserModel::reload);
}

void AppChooserModel::reload()
{
    // The watches are renewed before the reading, so that a change made during it brings another
    // reload.
    watchApplicationFolders(m_watcher, m_folders);
    m_apps = installedDesktopApps(m_folders, m_language);
    refilter();
}

void AppChooserModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Filtered before the signal, so that its handlers find the new list in place.
    refilter();
    Q_EMIT queryChanged();
}

// Views get a full reset even when the same apps match; countChanged is sent only when the number
// differs.
void AppChooserModel::refilter()
{
    const int before = count();
    beginResetModel();
    m_shown.clear();
    for (const DesktopApp &app : std::as_const(m_apps)) {
        if (matches(app, m_query))
            m_shown << app;
    }
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

// The search is trimmed, then folded like the name and the id: " ÁUD" becomes "aud" and finds
// "Audacity". A blank search matches every app.
bool AppChooserModel::matches(const DesktopApp &app, const QString &search)
{
    const QString query = folded(search.trimmed());
    return query.isEmpty() || folded(app.name).contains(query) || folded(app.id).contains(query);
}

QString AppChooserModel::iconSourceFor(const QString &appId)
{
    return QStringLiteral("image://appicon/") + appId;
}

QVariantMap AppChooserModel::appAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const DesktopApp &app = m_shown.at(row);
    return {{QStringLiteral("appId"), app.id}, {QStringLiteral("name"), app.name}};
}

int AppChooserModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AppChooserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const DesktopApp &app = m_shown.at(index.row());
    switch (role) {
    case AppIdRole: return app.id;
    case NameRole: return app.name;
    case IconSourceRole: return iconSourceFor(app.id);
    default: return {};
    }
}

QHash<int, QByteArray> AppChooserModel::roleNames() const
{
    return {{AppIdRole, "appId"}, {NameRole, "name"}, {IconSourceRole, "iconSource"}};
}

InstalledApps::InstalledApps(QStringList folders, QString language, QObject *parent)
    : QObject(parent)
    , m_folders(std::move(folders))
    , m_language(std::move(language))
{
    watchApplicationFolders(m_watcher, m_folders);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchApplicationFolders(m_watcher, m_folders);
        ++m_revision;
        Q_EMIT revisionChanged();
    });
}

bool InstalledApps::isInstalled(const QString &appId) const
{
    return installedDesktopApp(appId, m_folders, m_language).has_value();
}

QString InstalledApps::name(const QString &appId) const
{
    const auto app = installedDesktopApp(appId, m_folders, m_language);
    return app ? app->name : QString();
}

AppIconProvider::AppIconProvider(QStringList folders, QString language)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_folders(std::move(folders))
    , m_language(std::move(language))
{
}

QImage AppIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // An unset size, or one with a zero side such as 32x0, gives 64x64.
    const QSize want = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(64, 64);
    QImage image;
    // "<id>?r=<n>": the query only makes a redraw ask again.
    const QString appId = id.section(QLatin1Char('?'), 0, 0);
    if (const auto app = installedDesktopApp(appId, m_folders, m_language); app && !app->icon.isEmpty()) {
        if (QDir::isAbsolutePath(app->icon)) {
            QImageReader reader(app->icon);
            reader.setScaledSize(want);
            image = reader.read();
        } else {
            const QIcon icon = QIcon::fromTheme(app->icon);
            if (!icon.isNull())
                image = icon.pixmap(want).toImage();
        }
    }
    // Reports the size really drawn, which for a theme icon can be smaller than want, and is 0x0
    // for a null image.
    if (size)
        *size = image.size();
    return image;
}

} // namespace brimtile
