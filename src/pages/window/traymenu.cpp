/*
 * Turns the current state of the server, keep-awake and the updates model into a list of plain
 * menu entries, and carries out the action an entry names. The list is a snapshot without
 * callbacks: the chosen entry's action comes back through trigger(), which reads the server's
 * state again before copying. Keep-awake, copying and the update check act on the objects passed
 * in, while opening a window and quitting leave as signals for the owner to answer.
 */
#include "traymenu.h"

#include <QPointer>

#include "textarguments.h"
#include "updatesmodel.h"
#include "platform/clipboard.h"
#include "actions/keepawake.h"
#include "http/server.h"
#include "pairing/computeridentity.h"

namespace brimtile {

QString busyPortsText(QString text)
{
    // The app's range, whatever range a test server was given.
    const Server::Options range;
    return withArguments(std::move(text), {QString::number(range.firstPort), QString::number(range.lastPort)});
}

namespace {

TrayMenuItem command(QString title, TrayMenuItem::Action action, bool enabled = true)
{
    // The check mark, separator and shortcut fields keep their defaults here; items() sets them
    // afterwards where an entry needs them.
    TrayMenuItem item;
    item.title = std::move(title);
    item.enabled = enabled;
    item.action = action;
    return item;
}

// Disabled and bound to None, so the entry only informs, and trigger() does nothing for it.
TrayMenuItem label(QString title)
{
    return command(std::move(title), TrayMenuItem::Action::None, false);
}

} // namespace

TrayMenu::TrayMenu(Deck deck, Clipboard &clipboard, UpdatesModel &updates, QObject *parent)
    : QObject(parent)
    , m_deck(deck)
    , m_clipboard(clipboard)
    , m_updates(updates)
{
    // The state and the tool tip both notify through this one signal, so forwarding it refreshes
    // both.
    connect(&m_deck.keepAwake, &KeepAwake::isActiveChanged, this, &TrayMenu::keepAwakeChanged);
}

QList<TrayMenuItem> TrayMenu::items() const
{
    QList<TrayMenuItem> items;
    const ServerStatus status = m_deck.server.status();
    switch (status.kind) {
    case ServerStatus::Kind::Stopped:
    case ServerStatus::Kind::Starting:
        items.append(label(tr("Iniciando…")));
        break;
    case ServerStatus::Kind::Failed:
        items.append(label(busyPortsText(tr("As portas %@–%@ estão ocupadas"))));
        break;
    case ServerStatus::Kind::Running:
        // A running server may still have no address; the menu then starts at the keep-awake
        // entry, with neither a status line nor a copy command.
        if (const auto url = m_deck.identity.deckURL(status.port)) {
            items.append(label(withArguments(tr("Deck em %@:%@"), {url->host(), QString::number(status.port)})));
            items.append(command(tr("Copiar o link do deck"), TrayMenuItem::Action::CopyDeckLink));
        }
        break;
    }

    TrayMenuItem keepAwakeItem = command(tr("Manter acordado"), TrayMenuItem::Action::ToggleKeepAwake);
    keepAwakeItem.checkable = true;
    keepAwakeItem.checked = keepAwake();
    items.append(keepAwakeItem);

    TrayMenuItem separator;
    separator.separator = true;
    items.append(separator);

    TrayMenuItem settings = command(tr("Ajustes…"), TrayMenuItem::Action::ShowSettings);
    settings.shortcut = QStringLiteral("Ctrl+,");
    items.append(settings);

    // Where a package manager installs new versions there is nothing to check.
    if (m_updates.updatesItself())
        items.append(command(m_updates.checkTitle(), TrayMenuItem::Action::CheckForUpdates, m_updates.canCheck()));

    TrayMenuItem quit = command(tr("Sair do Brimtile"), TrayMenuItem::Action::Quit);
    quit.shortcut = QStringLiteral("Ctrl+Q");
    items.append(quit);
    return items;
}

bool TrayMenu::keepAwake() const
{
    return m_deck.keepAwake.isActive();
}

QString TrayMenu::toolTip() const
{
    return keepAwake() ? tr("Brimtile, mantendo o Mac acordado") : QStringLiteral("Brimtile");
}

void TrayMenu::trigger(TrayMenuItem::Action action)
{
    switch (action) {
    case TrayMenuItem::Action::None:
        break;
    case TrayMenuItem::Action::CopyDeckLink: {
        // The menu may have stood open since items() ran, so port and address are read afresh; if
        // the server has stopped meanwhile, nothing is copied.
        const ServerStatus status = m_deck.server.status();
        if (!status.isRunning())
            break;
        const auto url = m_deck.identity.deckURL(status.port);
        if (!url)
            break;
        // The guarded pointer covers an outcome reported after the menu is destroyed: it is null
        // by then, and nothing is emitted.
        m_clipboard.setTextFromBackground(url->toString(), [menu = QPointer<TrayMenu>(this)](Clipboard::Outcome outcome) {
            if (menu && outcome != Clipboard::Outcome::Copied)
                Q_EMIT menu->deckLinkRequested();
        });
        break;
    }
    case TrayMenuItem::Action::ToggleKeepAwake:
        // A refused switch changes nothing; the menu and icon follow the state.
        m_deck.keepAwake.toggle();
        break;
    case TrayMenuItem::Action::CheckForUpdates:
        m_updates.checkNow();
        break;
    case TrayMenuItem::Action::Quit:
        Q_EMIT quitRequested();
        break;
    case TrayMenuItem::Action::ShowSettings:
        Q_EMIT settingsRequested();
        break;
    }
}

} // namespace brimtile
