#include "platform/linux/settingsuserdefaults.h"

#include <QStandardPaths>

namespace brimtile {

namespace {

// INI files keep every value as text, so a value's type is marked in the
// text itself: flags are stored as "@bool(true)" or "@bool(false)", which
// keeps a text "true" apart from the flag true.
const QString kBoolTrue = QStringLiteral("@bool(true)");
const QString kBoolFalse = QStringLiteral("@bool(false)");

} // namespace

QString SettingsUserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/marlo/Brimtile.conf");
}

SettingsUserDefaults::SettingsUserDefaults(const QString &path)
    : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

SettingsUserDefaults::~SettingsUserDefaults() = default;

QString SettingsUserDefaults::path() const
{
    return m_settings->fileName();
}

std::optional<QString> SettingsUserDefaults::string(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (text == kBoolTrue || text == kBoolFalse)
        return std::nullopt;
    return text;
}

bool SettingsUserDefaults::boolean(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.typeId() == QMetaType::QString && value.toString() == kBoolTrue;
}

void SettingsUserDefaults::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsUserDefaults::setBoolean(const QString &key, bool value)
{
    m_settings->setValue(key, value ? kBoolTrue : kBoolFalse);
    m_settings->sync();
}

void SettingsUserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}

} // namespace brimtile
