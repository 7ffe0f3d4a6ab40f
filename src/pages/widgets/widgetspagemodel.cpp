/*
 * Passes the widgets page's reads and writes straight to the deck settings, keeping no copy, and
 * relays their valuesChanged so that QML knows when to read again.
 */
#include "widgetspagemodel.h"

#include "deck/decksettings.h"

namespace brimtile {

WidgetsPageModel::WidgetsPageModel(DeckSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
{
    connect(&settings, &DeckSettings::valuesChanged, this, &WidgetsPageModel::valuesChanged);
}

bool WidgetsPageModel::isShown(const QString &key) const
{
    return m_settings && m_settings->isShown(key);
}

// Gives 0 once the settings are gone.
qint64 WidgetsPageModel::span(const QString &key) const
{
    return m_settings ? m_settings->span(key) : 0;
}

void WidgetsPageModel::setVisible(bool visible, const QString &key)
{
    if (m_settings)
        m_settings->setVisible(visible, key);
}

void WidgetsPageModel::setSpan(qint64 span, const QString &key)
{
    if (m_settings)
        m_settings->setSpan(span, key);
}

void WidgetsPageModel::forgetAction(const QString &actionId)
{
    if (m_settings)
        m_settings->forgetAction(actionId);
}

QString WidgetsPageModel::showName(const QString &key) const
{
    // An empty name means the settings are gone.
    return m_settings ? DeckSettings::rawValue(m_settings->show(key)) : QString();
}

void WidgetsPageModel::setShowName(const QString &raw, const QString &key)
{
    if (!m_settings)
        return;
    // The raw name is turned into a Show value first, and nothing is written when that fails.
    if (const auto show = DeckSettings::showFromRawValue(raw))
        m_settings->setShow(*show, key);
}

} // namespace brimtile
