#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include "platform/colorscheme.h"

namespace brimtile {

// The desktop's preference from the Settings portal
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance"
// "color-scheme": 0 none, 1 dark, 2 light), read without blocking and then
// followed through SettingChanged. ReadOne is asked first; a portal without
// it (before version 2) is asked with Read, whose answer is the value in one
// more variant. Without a portal, or when it fails, the preference is None.
// A portal that has not answered after kSettleMs settles as None, so that a
// window need not wait for it; its later answer still counts.
class PortalColorScheme final : public ColorScheme {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 1000;
    static constexpr int kCallTimeoutMs = 25000;

    explicit PortalColorScheme(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalColorScheme() override;

    // The preference a color-scheme value stands for, unwrapping variants
    // in variants; None for anything else.
    static Preference fromValue(const QVariant &value);

private Q_SLOTS:
    void settingChanged(const QDBusMessage &message);

private:
    void read(const QString &method);
    void answered(const QString &method, const QDBusMessage &reply);

    QDBusConnection m_bus;
    // Whether SettingChanged has told a value: a later answer to the first
    // read is older and does not count.
    bool m_changed = false;
};

} // namespace brimtile
