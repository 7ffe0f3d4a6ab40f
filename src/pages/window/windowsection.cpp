/*
 * Looks up a section's facts, name and title in one constant table. Lookup by enum value is plain
 * indexing, which is sound only while row order matches the enumeration, so a compile-time check
 * enforces that order.
 */
#include "windowsection.h"

#include <QCoreApplication>

namespace brimtile {

namespace {

// Every kind of section appears in the table once, in the order of the
// enumeration, and so do the coming-soon integrations.
constexpr bool tableIsComplete()
{
    std::size_t soon = 0;
    for (std::size_t i = 0; i < kWindowSections.size(); ++i) {
        if (kWindowSections[i].section != static_cast<WindowSection>(i))
            return false;
        // The counter advances only on rows that have a soon value: obs, at row 5, must hold value
        // 0, nowPlaying value 1, and so on up to 5 in total.
        if (kWindowSections[i].soon && *kWindowSections[i].soon != static_cast<Soon>(soon++))
            return false;
    }
    return soon == kAllSoon.size();
}
static_assert(tableIsComplete());

} // namespace

const WindowSectionFacts &windowSectionFacts(WindowSection section)
{
    // No bounds check: section must be one of the enumerators.
    return kWindowSections[static_cast<std::size_t>(section)];
}

QString windowSectionName(WindowSection section)
{
    return QString::fromLatin1(windowSectionFacts(section).name);
}

std::optional<WindowSection> windowSectionFromName(const QString &name)
{
    for (const WindowSectionFacts &facts : kWindowSections) {
        if (name == QLatin1String(facts.name))
            return facts.section;
    }
    return std::nullopt;
}

QString windowSectionTitle(WindowSection section)
{
    const WindowSectionFacts &facts = windowSectionFacts(section);
    return facts.titleIsLookedUp ? QCoreApplication::translate("WindowSection", facts.title)
                                 : QString::fromUtf8(facts.title);
}

} // namespace brimtile
