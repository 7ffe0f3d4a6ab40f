/*
 * Presents the fixed table kWindowSections as a list, one row per entry in the table's order. No
 * row data is stored: titles, icons and names follow from the table, and badges are counted at
 * each read. A change in the pairing or the watch therefore only has to be announced through
 * badgeChanged(), after which the view asks data() again.
 */
#include "sidebarmodel.h"

#include "claude/claudecodewatch.h"
#include "pairing/pairing.h"

namespace brimtile {

SidebarModel::SidebarModel(Pairing &pairing, ClaudeCodeWatch &watch, QObject *parent)
    : QAbstractListModel(parent)
    , m_pairing(pairing)
    , m_watch(watch)
{
    connect(&m_pairing, &Pairing::requestsChanged, this, [this] { badgeChanged(WindowSection::devices); });
    connect(&m_watch, &ClaudeCodeWatch::noticesChanged, this, [this] { badgeChanged(WindowSection::claude); });
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(kWindowSections.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, out of range and foreign indexes, which keeps the table access below
    // within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WindowSectionFacts &facts = kWindowSections[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return windowSectionTitle(facts.section);
    case IconRole:
        return QString::fromLatin1(facts.icon);
    case SectionRole:
        return QString::fromLatin1(facts.name);
    case BadgeRole:
        return badge(facts.section);
    case SoonRole:
        return facts.soon.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    // Delegates reach the values by these names, so renaming one breaks the QML that uses it. They
    // replace Qt's default names, so the title is read as "title", not "display".
    return {
        {TitleRole, "title"},
        {IconRole, "icon"},
        {SectionRole, "section"},
        {BadgeRole, "badge"},
        {SoonRole, "soon"},
    };
}

int SidebarModel::rowOf(WindowSection section)
{
    for (std::size_t i = 0; i < kWindowSections.size(); ++i) {
        if (kWindowSections[i].section == section)
            return static_cast<int>(i);
    }
    // Not a row: the table has no such section. badgeChanged() does not check for it and relies on
    // its two sections being listed.
    return -1;
}

void SidebarModel::badgeChanged(WindowSection section)
{
    const QModelIndex changed = index(rowOf(section));
    // Naming the role lets a view refresh the badge alone.
    Q_EMIT dataChanged(changed, changed, {BadgeRole});
}

int SidebarModel::badge(WindowSection section) const
{
    switch (section) {
    case WindowSection::devices: return static_cast<int>(m_pairing.pendingRequests().size());
    case WindowSection::claude: return static_cast<int>(m_watch.notices().size());
    default: return 0;
    }
}

} // namespace brimtile
