#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace brimtile {

class Server;
class KeepAwake;
class ComputerIdentity;
class Clipboard;
class UpdatesModel;

// text with its two "%@" filled with the first and last port of the app's
// range, as plain decimals.
QString busyPortsText(QString text);

// One entry of the tray menu, as data for whatever draws the menu.
struct TrayMenuItem {
    enum class Action {
        None,
        CopyDeckLink,
        ToggleKeepAwake,
        CheckForUpdates,
        Quit,
        ShowSettings,
    };

    bool separator = false;
    QString title;
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
    Action action = Action::None;
    QString shortcut; // portable key sequence text ("Ctrl+Q"), or empty

    bool operator==(const TrayMenuItem &) const = default;
};

// The tray menu, built anew each time it opens, from the server's state at
// that moment: the status line (and "Copiar o link do deck" while the deck
// has an address), "Manter acordado" with its check mark, a separator,
// "Ajustes…" (the main window; a desktop whose tray opens the menu on every
// click reaches the window there), the updates command (only where the app
// updates itself) and "Sair do Brimtile". It runs the items' actions too.
class TrayMenu final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayMenu)
    Q_PROPERTY(bool keepAwake READ keepAwake NOTIFY keepAwakeChanged FINAL)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY keepAwakeChanged FINAL)
public:
    // What the menu reads and drives of the deck. None of it is owned.
    struct Deck {
        Server &server;
        KeepAwake &keepAwake;
        const ComputerIdentity &identity;
    };

    // None of the arguments is owned; all must outlive the menu.
    TrayMenu(Deck deck, Clipboard &clipboard, UpdatesModel &updates, QObject *parent = nullptr);

    // The items as they stand now.
    QList<TrayMenuItem> items() const;

    bool keepAwake() const;
    // The tray item's accessible name and tool tip: "Brimtile", or
    // "Brimtile, mantendo o Mac acordado" while keep-awake is on.
    QString toolTip() const;

    // Runs an item's action. Copying needs a running deck with an address;
    // where the clipboard cannot be set from the background (the app has no
    // focus while the panel runs the menu; GNOME on Wayland), or the copy did
    // not take, it asks through deckLinkRequested() for the window that
    // shows the deck's link, whose own copy button works while it has the
    // focus. "Ajustes…" asks for the main window through settingsRequested();
    // quitting asks the app to quit through quitRequested().
    void trigger(TrayMenuItem::Action action);

Q_SIGNALS:
    void keepAwakeChanged();
    void quitRequested();
    void settingsRequested();
    void deckLinkRequested();

private:
    Deck m_deck;
    Clipboard &m_clipboard;
    UpdatesModel &m_updates;
};

} // namespace brimtile
