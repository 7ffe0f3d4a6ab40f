/*
 * Makes and tears down a connect sheet together with the page model built on it. open() creates
 * the sheet, then the model, and loads the sheet last; close() detaches both and leaves their
 * deletion to the event loop. The two pointers are filled and emptied together, so m_sheet alone
 * tells whether a sheet is open.
 */
#include "claudesheetholder.h"

#include <QCoreApplication>

#include "claude/claudeconnectsheet.h"
#include "feeds/feedstore.h"
#include "http/server.h"
#include "claudeconnectpagemodel.h"

namespace brimtile {

ClaudeSheetHolder::ClaudeSheetHolder(Deck deck, ClaudeCodeWatch &watch, Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_deck(deck)
    , m_watch(watch)
    , m_clipboard(clipboard)
{
}

// Defined here, where both pointed-to types are complete, as unique_ptr needs. m_model is declared
// last, so it goes before the sheet it was built on.
ClaudeSheetHolder::~ClaudeSheetHolder() = default;

std::optional<quint16> ClaudeSheetHolder::runningPort() const
{
    const ServerStatus status = m_deck.server.status();
    return status.isRunning() ? std::optional<quint16>(status.port) : std::nullopt;
}

void ClaudeSheetHolder::open(const ClaudeConnectRequest &request)
{
    if (m_sheet)
        return;
    m_sheet = std::make_unique<ClaudeConnectSheet>(
        m_deck.feeds, [this] { return runningPort(); }, request, m_watch, m_watch.makeSetup());
    m_model = std::make_unique<ClaudeConnectPageModel>(*m_sheet, &m_clipboard);
    connect(&m_deck.server, &Server::statusChanged, m_model.get(), &ClaudeConnectPageModel::recheck);
    m_sheet->load();
    Q_EMIT sheetChanged();
}

void ClaudeSheetHolder::close()
{
    if (!m_sheet)
        return;
    // Until they go the objects hear nothing, and they never outlive the
    // holder.
    ClaudeConnectPageModel *model = m_model.release();
    ClaudeConnectSheet *sheet = m_sheet.release();
    QObject::disconnect(QCoreApplication::instance(), nullptr, model, nullptr);
    QObject::disconnect(&m_deck.server, nullptr, model, nullptr);
    model->setParent(this);
    sheet->setParent(this);
    // Both pointers are already empty, so a handler that reads sheet() gets null although the old
    // objects still exist.
    Q_EMIT sheetChanged();
    model->deleteLater();
    sheet->deleteLater();
    m_watch.refresh();
}

} // namespace brimtile
