/*
 * Emits a changed preference before settled(), so slots on settled() read the final value.
 */
#include "platform/colorscheme.h"

namespace brimtile {

ColorScheme::ColorScheme(QObject *parent)
    : QObject(parent)
{
}

ColorScheme::~ColorScheme() = default;

void ColorScheme::setPreference(Preference preference)
{
    if (preference != m_preference) {
        m_preference = preference;
        Q_EMIT preferenceChanged();
    }
    settle();
}

void ColorScheme::settle()
{
    if (m_settled)
        return;
    // Set before the signal, so a re-entrant call cannot emit twice.
    m_settled = true;
    Q_EMIT settled();
}

} // namespace brimtile
