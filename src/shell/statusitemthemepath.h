#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QString>

namespace brimtile {

// Qt's tray item on D-Bus (org.kde.StatusNotifierItem) names its icon but
// has no IconThemePath, so a panel would look the name up in the installed
// icon themes only. This object stands in for the item's object on the
// bus: every property, method and signal of it as Qt's item answers them,
// plus IconThemePath, the folder where the named icons are.
class StatusItemThemePath final : public QDBusVirtualObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItemThemePath)
public:
    static inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString kInterface = QStringLiteral("org.kde.StatusNotifierItem");

    // Takes the place of this process's tray item on the bus; nothing when
    // the tray item is not a D-Bus one (an X11 tray, or none yet).
    static std::unique_ptr<StatusItemThemePath> install(const QString &themePath);
    ~StatusItemThemePath() override;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private Q_SLOTS:
    void newIcon();
    void newToolTip();
    void newTitle();
    void newMenu();
    void newAttentionIcon();
    void newOverlayIcon();
    void newStatus(const QString &status);

private:
    StatusItemThemePath(QDBusConnection connection, QObject *item, QObject *adaptor, QString themePath);
    QVariant read(const QString &property) const;
    QVariantMap readAll() const;
    void relay(const QString &signal, const QVariantList &arguments = {});

    QDBusConnection m_connection;
    QPointer<QObject> m_item;
    QPointer<QObject> m_adaptor;
    QString m_themePath;
    bool m_registered = false;
};

} // namespace brimtile
