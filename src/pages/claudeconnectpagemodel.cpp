/*
 * Presents a ClaudeConnectSheet to a QML view as variant lists and string lists, and repeats the
 * sheet's change signals as its own. Nothing is cached here: each getter builds its list from the
 * sheet when it is called, so a view has to read again after the matching signal. The sheet is
 * used in place and must outlive the model.
 */
#include "pages/claudeconnectpagemodel.h"

#include "claude/claudecodescripts.h"
#include "pages/claudewatchpagemodel.h"

namespace brimtile {

ClaudeConnectPageModel::ClaudeConnectPageModel(ClaudeConnectSheet &sheet, QObject *parent)
    : QObject(parent)
    , m_sheet(sheet)
{
    connect(&m_sheet, &ClaudeConnectSheet::placesChanged, this, &ClaudeConnectPageModel::placesChanged);
    connect(&m_sheet, &ClaudeConnectSheet::chosenChanged, this, &ClaudeConnectPageModel::chosenChanged);
    connect(&m_sheet, &ClaudeConnectSheet::outcomesChanged, this, &ClaudeConnectPageModel::outcomesChanged);
    connect(&m_sheet, &ClaudeConnectSheet::problemChanged, this, &ClaudeConnectPageModel::problemChanged);
}

QVariantList ClaudeConnectPageModel::places() const
{
    QVariantList list;
    for (const ClaudeConnectSheet::Place &place : m_sheet.places()) {
        QVariantMap map = ClaudeWatchPageModel::toVariant(place);
        map.insert(QStringLiteral("accounts"), m_sheet.accountLines(place));
        map.insert(QStringLiteral("plan"), m_sheet.planLines(place));
        // The key is present only for a place with two or more folders; with one folder the map
        // lacks it, and QML reads undefined.
        if (place.folders.size() > 1)
            map.insert(QStringLiteral("sharedLine"),
                       claudeText("Um settings.json só, ligado às %1 pastas.").arg(place.folders.size()));
        list.append(map);
    }
    return list;
}

QStringList ClaudeConnectPageModel::chosen() const
{
    // Sorted so that the same choice reads as the same list, whatever order the container gives
    // its values in.
    QStringList list = m_sheet.chosen().values();
    list.sort();
    return list;
}

QVariantList ClaudeConnectPageModel::outcomes() const
{
    QVariantList list;
    // "No outcomes yet" and "no outcome in the list" both reach the view as an empty list.
    if (!m_sheet.outcomes())
        return list;
    for (const auto &outcome : *m_sheet.outcomes()) {
        QStringList texts;
        for (const auto change : outcome.changes)
            texts.append(ClaudeCodeSetup::text(change));
        // One NotJSON among the changes is enough to set the warning, even beside other changes.
        list.append(QVariantMap{{QStringLiteral("place"), outcome.place},
                                {QStringLiteral("lines"), texts},
                                {QStringLiteral("warning"), outcome.changes.contains(ClaudeCodeSetup::Change::NotJSON)}});
    }
    return list;
}

} // namespace brimtile
