#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"

namespace brimtile {

class Server;
class FeedStore;
class Clipboard;
class ClaudeConnectPageModel;
class ClaudeConnectSheet;

// The connect sheet a page opens over the window: made on open() with the
// request it was asked with, gone after close(). A page shows at most one;
// the window's connect popup shows it while it is open.
class ClaudeSheetHolder final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages that open the connect sheet")
    Q_DISABLE_COPY_MOVE(ClaudeSheetHolder)
    // The open sheet, or null.
    Q_PROPERTY(brimtile::ClaudeConnectPageModel *sheet READ sheet NOTIFY sheetChanged FINAL)
    Q_MOC_INCLUDE("claudeconnectpagemodel.h")
public:
    // What the sheet works on: the feed store it connects and the server whose port the scripts post to. None of it is owned.
    struct Deck {
        Server &server;
        FeedStore &feeds;
    };

    // None of the references is owned; all must outlive the holder.
    ClaudeSheetHolder(Deck deck, ClaudeCodeWatch &watch, Clipboard &clipboard, QObject *parent = nullptr);
    ~ClaudeSheetHolder() override;

    // The open sheet's model, or null.
    ClaudeConnectPageModel *sheet() const { return m_model.get(); }

    // Opens the sheet for request unless one is open; it loads its places.
    void open(const ClaudeConnectRequest &request);
    // Closes the sheet and refreshes the watch. The sheet's own button may
    // be calling: its objects go once control returns to the event loop.
    Q_INVOKABLE void close();

    // The server's port while it runs.
    std::optional<quint16> runningPort() const;

Q_SIGNALS:
    void sheetChanged();

private:
    Deck m_deck;
    ClaudeCodeWatch &m_watch;
    Clipboard &m_clipboard;
    std::unique_ptr<ClaudeConnectSheet> m_sheet;
    std::unique_ptr<ClaudeConnectPageModel> m_model;
};

} // namespace brimtile
