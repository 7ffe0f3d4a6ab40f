/*
 * Keeps the chosen section and translates between its enum value and the name QML uses. The typed
 * and the QVariant setters both end in setSection(), the one place that stores and notifies.
 */
#include "windowmodel.h"

#include <utility>

namespace brimtile {

WindowModel::WindowModel(UserDefaults &defaults, ClaudeCodeWatch::MakeSetup makeSetup, QObject *parent)
    : QObject(parent)
    , m_claude(defaults, std::move(makeSetup))
{
}

void WindowModel::setSection(WindowSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

void WindowModel::setSelection(std::optional<WindowSection> selection)
{
    if (selection)
        setSection(*selection);
}

QString WindowModel::sectionName() const
{
    return windowSectionName(m_section);
}

QVariant WindowModel::selectionValue() const
{
    return sectionName();
}

void WindowModel::setSelectionValue(const QVariant &value)
{
    // A null or non-string value stops here; an unknown string becomes an empty optional, which
    // setSelection() drops. "nowPlaying" passes both and is stored.
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return;
    setSelection(windowSectionFromName(value.toString()));
}

QString WindowModel::titleOf(const QString &sectionName) const
{
    const std::optional<WindowSection> section = windowSectionFromName(sectionName);
    return section ? windowSectionTitle(*section) : QString();
}

} // namespace brimtile
