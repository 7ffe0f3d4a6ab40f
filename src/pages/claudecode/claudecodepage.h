#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"
#include "claudeconnectedmodel.h"
#include "claudenoticespagemodel.h"
#include "claudeoptionsmodel.h"
#include "claudesheetholder.h"
#include "claudewelcomemodel.h"

namespace brimtile {

class Server;
class FeedStore;
class DeckSettings;
class Clipboard;
class Clock;
class ClaudeConnectPageModel;

// The Claude Code page: the welcome layout until the feed group
// "claude-code" has a source, the connected layout afterwards. It makes the
// models the layouts draw (welcome, connected, options) and does what acts
// on the connection: the connect sheet it opens, the notices' buttons, the
// token change and the disconnection. Built anew for every visit; it stores
// nothing of its own. Each property notifies only when it really changes.
class ClaudeCodePage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page models")
    Q_DISABLE_COPY_MOVE(ClaudeCodePage)
    // The group has a source: the connected layout stands.
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged FINAL)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged FINAL)
    // "Trocar", or "Trocado" after a successful change.
    Q_PROPERTY(QString tokenTitle READ tokenTitle NOTIFY tokenTitleChanged FINAL)
    // The places whose settings.json the last disconnection could not edit.
    Q_PROPERTY(QStringList disconnectProblems READ disconnectProblems NOTIFY disconnectProblemsChanged FINAL)
    Q_PROPERTY(brimtile::ClaudeWelcomeModel *welcome READ welcome CONSTANT FINAL)
    Q_PROPERTY(brimtile::ClaudeConnectedModel *connectedModel READ connectedModel CONSTANT FINAL)
    Q_PROPERTY(brimtile::ClaudeOptionsModel *options READ options CONSTANT FINAL)
    Q_PROPERTY(brimtile::ClaudeNoticesPageModel *notices READ notices CONSTANT FINAL)
    Q_PROPERTY(brimtile::ClaudeSheetHolder *connectSheet READ connectSheet CONSTANT FINAL)
public:
    // What the page reads and drives of the deck. None of it is owned.
    struct Deck {
        Server &server;
        FeedStore &feeds;
        DeckSettings &settings;
    };

    // None of the references is owned; all must outlive the page.
    // language: the app's language, for the relative times.
    ClaudeCodePage(Deck deck, ClaudeCodeWatch &watch, Clock &clock, Clipboard &clipboard, QString language,
                   QObject *parent = nullptr);
    ~ClaudeCodePage() override;

    bool connected() const { return m_connected; }
    bool serverRunning() const { return m_serverRunning; }
    QString tokenTitle() const;
    QStringList disconnectProblems() const { return m_disconnectProblems; }
    ClaudeWelcomeModel *welcome() const { return m_welcome.get(); }
    ClaudeConnectedModel *connectedModel() const { return m_connectedModel.get(); }
    ClaudeOptionsModel *options() const { return m_options.get(); }
    ClaudeNoticesPageModel *notices() const { return m_noticesModel.get(); }
    ClaudeSheetHolder *connectSheet() { return &m_sheet; }
    // The open connect sheet, or null.
    ClaudeConnectPageModel *sheet() const { return m_sheet.sheet(); }

    // Opens the connect sheet: for the welcome switches, for one part
    // ("limits" or "sessions"), or for a notice's button.
    Q_INVOKABLE void connectClaude();
    Q_INVOKABLE void connectPart(const QString &part);
    Q_INVOKABLE void connectNotice(const QString &noticeID);
    // A notice's main button: "Atualizar" updates the connection in place;
    // the others open the connect sheet with the notice's request.
    Q_INVOKABLE void pressNotice(const QString &noticeID);
    void connectWith(const ClaudeConnectRequest &request);
    // Closes the sheet and refreshes the watch.
    void closeSheet();

    // A new feed token (the old one stays valid until the new one arrives).
    Q_INVOKABLE void changeToken();
    // Takes out what the app added to Claude Code, then clears the feed
    // store and the watch, in that order.
    Q_INVOKABLE void disconnect();

Q_SIGNALS:
    void connectedChanged();
    void serverRunningChanged();
    void tokenTitleChanged();
    void disconnectProblemsChanged();
    void sheetChanged();

private:
    void update();

    Deck m_deck;
    ClaudeCodeWatch &m_watch;
    bool m_connected = false;
    bool m_serverRunning = false;
    bool m_tokenChanged = false;
    QStringList m_disconnectProblems;
    std::unique_ptr<ClaudeWelcomeModel> m_welcome;
    std::unique_ptr<ClaudeConnectedModel> m_connectedModel;
    std::unique_ptr<ClaudeOptionsModel> m_options;
    std::unique_ptr<ClaudeCodeNotices> m_notices;
    std::unique_ptr<ClaudeNoticesPageModel> m_noticesModel;
    ClaudeSheetHolder m_sheet;
};

} // namespace brimtile
