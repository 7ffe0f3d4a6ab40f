#pragma once

#include <memory>

#include <QSettings>

#include "platform/userdefaults.h"

namespace brimtile {

// User defaults kept in an INI file through QSettings. Every change is
// written to the file at once.
class SettingsUserDefaults final : public UserDefaults {
public:
    // The standard file: $XDG_CONFIG_HOME/marlo/Brimtile.conf
    // (~/.config/marlo/Brimtile.conf by default).
    static QString standardPath();

    explicit SettingsUserDefaults(const QString &path = standardPath());
    ~SettingsUserDefaults() override;

    std::optional<QString> string(const QString &key) const override;
    bool boolean(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void setBoolean(const QString &key, bool value) override;
    void remove(const QString &key) override;

    QString path() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace brimtile
