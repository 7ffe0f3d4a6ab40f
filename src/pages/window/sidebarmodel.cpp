#include "sidebarmodel.h"

#include "claude/claudecodewatch.h"
#include "pairing/pairing.h"

namespace brimtile {

namespace {

struct Row {
    WindowSection section;
    const char *icon;
};

constexpr std::array<Row, 10> kRows{{
    {WindowSection::general, "tune"},
    {WindowSection::devices, "tablet_mac"},
    {WindowSection::buttons, "touch_app"},
    {WindowSection::widgets, "speed"},
    {WindowSection::claude, "terminal"},
    {WindowSection::obs, "fiber_manual_record"},
    {WindowSection::nowPlaying, "queue_music"},
    {WindowSection::youtube, "smart_display"},
    {WindowSection::twitch, "live_tv"},
    {WindowSection::instagram, "photo_camera"},
}};

} // namespace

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
    return parent.isValid() ? 0 : static_cast<int>(kRows.size());
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = kRows[static_cast<std::size_t>(index.row())];
    const auto soon = soonFromName(windowSectionName(row.section));
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        if (soon)
            return soonTitle(*soon);
        switch (row.section) {
        case WindowSection::general: return tr("Geral");
        case WindowSection::devices: return tr("Aparelhos");
        case WindowSection::buttons: return tr("Botões");
        case WindowSection::widgets: return tr("Widgets");
        case WindowSection::claude: return tr("Claude Code");
        default: return {};
        }
    case IconRole:
        return QString::fromLatin1(row.icon);
    case SectionRole:
        return windowSectionName(row.section);
    case BadgeRole:
        return badge(row.section);
    case SoonRole:
        return soon.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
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
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].section == section)
            return static_cast<int>(i);
    }
    return -1;
}

QString SidebarModel::soonTitle(Soon soon)
{
    switch (soon) {
    case Soon::obs: return QStringLiteral("OBS");
    case Soon::nowPlaying: return tr("Tocando agora");
    case Soon::youtube: return QStringLiteral("YouTube");
    case Soon::twitch: return QStringLiteral("Twitch");
    case Soon::instagram: return QStringLiteral("Instagram");
    }
    return {};
}

void SidebarModel::badgeChanged(WindowSection section)
{
    const QModelIndex changed = index(rowOf(section));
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
