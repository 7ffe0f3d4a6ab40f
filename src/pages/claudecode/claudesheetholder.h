#pragma once

#include <memory>
#include <optional>

#include <QObject>

#include "claude/claudecodewatch.h"

namespace brimtile {

class AppCore;
class Clipboard;
class ClaudeConnectPageModel;
class ClaudeConnectSheet;

// The connect sheet a page opens over the window: made on open() with the
// request it was asked with, gone after close(). A page shows at most one.
class ClaudeSheetHolder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaudeSheetHolder)
public:
    // None of the references is owned; all must outlive the holder.
    ClaudeSheetHolder(AppCore &core, ClaudeCodeWatch &watch, Clipboard &clipboard, QObject *parent = nullptr);
    ~ClaudeSheetHolder() override;

    // The open sheet's model, or null.
    ClaudeConnectPageModel *sheet() const { return m_model.get(); }

    // Opens the sheet for request unless one is open; it loads its places.
    void open(const ClaudeConnectRequest &request);
    // Closes the sheet and refreshes the watch. The sheet's own button may
    // be calling: its objects go once control returns to the event loop.
    void close();

    // The server's port while it runs.
    std::optional<quint16> runningPort() const;

Q_SIGNALS:
    void sheetChanged();

private:
    AppCore &m_core;
    ClaudeCodeWatch &m_watch;
    Clipboard &m_clipboard;
    std::unique_ptr<ClaudeConnectSheet> m_sheet;
    std::unique_ptr<ClaudeConnectPageModel> m_model;
};

} // namespace brimtile
