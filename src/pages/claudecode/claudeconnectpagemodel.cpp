/*
 * Puts a connect sheet into the shapes QML can read: its places and outcomes become lists of maps,
 * rebuilt at each read, and its signals are passed on. The model itself remembers two things,
 * whether the jq command was copied and the last answer of canConnect(). The second lets recheck()
 * signal a change just when the answer flips.
 */
#include "claudeconnectpagemodel.h"

#include <QGuiApplication>

#include "claude/claudecodescripts.h"
#include "claudenoticespagemodel.h"
#include "platform/clipboard.h"

namespace brimtile {

ClaudeConnectPageModel::ClaudeConnectPageModel(ClaudeConnectSheet &sheet, Clipboard *clipboard, QObject *parent)
    : QObject(parent)
    , m_sheet(sheet)
    , m_clipboard(clipboard)
    , m_canConnect(sheet.canConnect())
{
    // These connections come before the forwarding ones below. Qt runs the slots of a signal in
    // the order they were connected, so m_canConnect is up to date before QML hears of the same
    // change.
    for (auto signal : {&ClaudeConnectSheet::placesChanged, &ClaudeConnectSheet::chosenChanged,
                        &ClaudeConnectSheet::outcomesChanged})
        connect(&m_sheet, signal, this, &ClaudeConnectPageModel::recheck);
    // The cast gives null when there is no application object or when it is not a GUI one; the
    // model then works without reloading on activation.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                m_sheet.load();
        });
    }
    connect(&m_sheet, &ClaudeConnectSheet::placesChanged, this, &ClaudeConnectPageModel::placesChanged);
    connect(&m_sheet, &ClaudeConnectSheet::chosenChanged, this, &ClaudeConnectPageModel::chosenChanged);
    connect(&m_sheet, &ClaudeConnectSheet::outcomesChanged, this, &ClaudeConnectPageModel::outcomesChanged);
    connect(&m_sheet, &ClaudeConnectSheet::problemChanged, this, &ClaudeConnectPageModel::problemChanged);
}

QVariantList ClaudeConnectPageModel::places() const
{
    QVariantList list;
    for (const ClaudeConnectSheet::Place &place : m_sheet.places()) {
        QVariantMap map = claudePlaceMap(place);
        map.insert(QStringLiteral("accounts"), m_sheet.accountLines(place));
        map.insert(QStringLiteral("plan"), m_sheet.planLines(place));
        // The key is left out for a place with a single folder, so QML has to expect it to be
        // missing. With 2 folders the line ends in "às 2 pastas."
        if (place.folders.size() > 1)
            map.insert(QStringLiteral("sharedLine"),
                       claudeText("Um settings.json só, ligado às %1 pastas.").arg(place.folders.size()));
        list.append(map);
    }
    return list;
}

void ClaudeConnectPageModel::recheck()
{
    // Calling this without a real change is harmless: an unchanged answer sends no signal.
    const bool can = m_sheet.canConnect();
    if (can == m_canConnect)
        return;
    m_canConnect = can;
    Q_EMIT connectEnabledChanged();
}

QString ClaudeConnectPageModel::copyTitle() const
{
    return m_copied ? tr("Copiado") : tr("Copiar");
}

void ClaudeConnectPageModel::copyJQ()
{
    if (m_clipboard)
        m_clipboard->setText(installJQCommand());
    // Nothing sets m_copied back to false, so the title stays "Copiado" for the life of this model
    // and copiedChanged goes out once at most.
    if (!m_copied) {
        m_copied = true;
        Q_EMIT copiedChanged();
    }
}

QStringList ClaudeConnectPageModel::chosen() const
{
    // Sorting gives QML the same list for the same ticks, whatever order the sheet hands them over
    // in.
    QStringList list = m_sheet.chosen().values();
    list.sort();
    return list;
}

QVariantList ClaudeConnectPageModel::outcomes() const
{
    QVariantList list;
    // Until the sheet has outcomes there is nothing to dereference, so QML gets an empty list.
    if (!m_sheet.outcomes())
        return list;
    for (const auto &outcome : *m_sheet.outcomes()) {
        QStringList texts;
        for (const auto change : outcome.changes)
            texts.append(ClaudeCodeSetup::text(change));
        // One NotJSON among the changes is enough for the warning: with two changes, one of them
        // NotJSON, the map holds two lines and warning is true.
        list.append(QVariantMap{{QStringLiteral("place"), outcome.place},
                                {QStringLiteral("lines"), texts},
                                {QStringLiteral("warning"), outcome.changes.contains(ClaudeCodeSetup::Change::NotJSON)}});
    }
    return list;
}

} // namespace brimtile
