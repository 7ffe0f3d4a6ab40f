/*
 * Turns the watch's places and notices into maps for QML, with enum values written as fixed words.
 * The maps build on one another: rows() extends claudeNoticeMap, which nests a claudePlaceMap for
 * each place, and the connect sheet's model extends claudePlaceMap too, so a key changed there
 * reaches both views. The model keeps no rows of its own; it reads them from ClaudeCodeNotices
 * each time and passes on its signals.
 */
#include "claudenoticespagemodel.h"

namespace brimtile {

namespace {

// The words are keys for QML and not text for the user, hence no tr(). Without a default label the
// compiler can warn when a new kind is left out; the last kind leaves the switch so that every
// path returns a value.
QString statuslineName(ClaudeCodeSetup::Statusline::Kind kind)
{
    switch (kind) {
    case ClaudeCodeSetup::Statusline::Kind::Wrapped:
        return QStringLiteral("wrapped");
    case ClaudeCodeSetup::Statusline::Kind::SendsByItself:
        return QStringLiteral("sendsByItself");
    case ClaudeCodeSetup::Statusline::Kind::Wrappable:
        break;
    }
    return QStringLiteral("wrappable");
}

// Built like statuslineName: None, and any value not listed, ends at the return after the switch.
QString hooksName(ClaudeCodeSetup::Hooks hooks)
{
    switch (hooks) {
    case ClaudeCodeSetup::Hooks::Current:
        return QStringLiteral("current");
    case ClaudeCodeSetup::Hooks::Outdated:
        return QStringLiteral("outdated");
    case ClaudeCodeSetup::Hooks::None:
        break;
    }
    return QStringLiteral("none");
}

QString kindName(ClaudeCodeWatch::Notice::Kind kind)
{
    switch (kind) {
    case ClaudeCodeWatch::Notice::Kind::NewAccount:
        return QStringLiteral("newAccount");
    case ClaudeCodeWatch::Notice::Kind::Broken:
        return QStringLiteral("broken");
    case ClaudeCodeWatch::Notice::Kind::Outdated:
        return QStringLiteral("outdated");
    case ClaudeCodeWatch::Notice::Kind::Found:
        break;
    }
    return QStringLiteral("found");
}

} // namespace

// The connect sheet's model adds its own keys to this map, namely accounts, plan and sharedLine,
// so those names must stay free here.
QVariantMap claudePlaceMap(const ClaudeCodeWatch::Place &place)
{
    return {
        {QStringLiteral("settings"), place.settings},
        {QStringLiteral("folders"), place.folders},
        {QStringLiteral("name"), placeName(place.folders)},
        {QStringLiteral("exists"), place.exists},
        {QStringLiteral("isReadable"), place.isReadable},
        {QStringLiteral("statusline"), statuslineName(place.statusline.kind)},
        {QStringLiteral("original"), place.statusline.original.value_or(QString())},
        {QStringLiteral("hooks"), hooksName(place.hooks)},
    };
}

// The id is what QML hands back to dismiss() and requestFor(). The notice's own folders are kept
// beside the folders of each nested place.
QVariantMap claudeNoticeMap(const ClaudeCodeWatch::Notice &notice)
{
    QVariantList places;
    for (const ClaudeCodeWatch::Place &place : notice.places)
        places.append(claudePlaceMap(place));
    return {
        {QStringLiteral("id"), notice.id()},
        {QStringLiteral("kind"), kindName(notice.kind)},
        {QStringLiteral("folders"), notice.folders},
        {QStringLiteral("places"), places},
        {QStringLiteral("limits"), notice.limits},
        {QStringLiteral("sessions"), notice.sessions},
    };
}

// The notices object is held by reference and must outlive the model. Each signal is joined
// directly to the one of the same name, so no slot or copy lies between.
ClaudeNoticesPageModel::ClaudeNoticesPageModel(ClaudeCodeNotices &notices, QObject *parent)
    : QObject(parent)
    , m_notices(notices)
{
    connect(&m_notices, &ClaudeCodeNotices::problemChanged, this, &ClaudeNoticesPageModel::problemChanged);
    connect(&m_notices, &ClaudeCodeNotices::needsConnectingChanged, this,
            &ClaudeNoticesPageModel::needsConnectingChanged);
    connect(&m_notices, &ClaudeCodeNotices::rowsChanged, this, &ClaudeNoticesPageModel::rowsChanged);
}

QVariantList ClaudeNoticesPageModel::rows() const
{
    QVariantList list;
    for (const auto &notice : m_notices.shown()) {
        // The row is a copy made at this moment. A later change in its texts or in actionEnabled
        // reaches QML just when rowsChanged goes out and the list is read again.
        QVariantMap row = claudeNoticeMap(notice);
        row.insert(QStringLiteral("title"), m_notices.title(notice));
        row.insert(QStringLiteral("detail"), m_notices.secondaryLine(notice));
        row.insert(QStringLiteral("action"), m_notices.actionText(notice));
        // An outdated connection can be updated but not turned down; the other three kinds can be
        // dismissed.
        row.insert(QStringLiteral("canDismiss"), notice.kind != ClaudeCodeWatch::Notice::Kind::Outdated);
        row.insert(QStringLiteral("actionEnabled"), m_notices.isActionEnabled(notice));
        list.append(row);
    }
    return list;
}

} // namespace brimtile
