#pragma once

#include <memory>

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"
#include "claudeconnectpagemodel.h"
#include "claudesheetholder.h"
#include "copyfeedback.h"

namespace brimtile {

class Server;
class Pairing;
class FeedStore;
class KeepAwake;
class ComputerIdentity;
class Clipboard;
class Clock;
class LaunchAtLogin;

// The general page: whether the deck is on the air and where, how many
// devices are paired, a retry when every port is busy, the two switches of
// this computer, the Claude Code "found" offer and the version line. Built
// anew each time the page is shown; it stores nothing.
class GeneralPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page models")
    Q_DISABLE_COPY_MOVE(GeneralPage)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY statusChanged FINAL)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY statusChanged FINAL)
    Q_PROPERTY(QString deckAddress READ deckAddress NOTIFY statusChanged FINAL)
    Q_PROPERTY(bool portsBusy READ portsBusy NOTIFY statusChanged FINAL)
    Q_PROPERTY(QString portsTitle READ portsTitle CONSTANT FINAL)
    Q_PROPERTY(QString devicesLine READ devicesLine NOTIFY devicesLineChanged FINAL)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged FINAL)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY copiedChanged FINAL)
    Q_PROPERTY(bool keepAwake READ keepAwake WRITE setKeepAwake NOTIFY keepAwakeChanged FINAL)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged FINAL)
    Q_PROPERTY(bool hasClaudeNotice READ hasClaudeNotice NOTIFY claudeNoticeChanged FINAL)
    Q_PROPERTY(QString claudeNoticeText READ claudeNoticeText NOTIFY claudeNoticeChanged FINAL)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT FINAL)
    Q_PROPERTY(QString siteTip READ siteTip CONSTANT FINAL)
    // Holds the connect sheet "Conectar…" opens.
    Q_PROPERTY(brimtile::ClaudeSheetHolder *connectSheet READ connectSheet CONSTANT FINAL)
public:
    // The feed group whose sources mean that Claude Code is connected.
    static inline const QString kClaudeGroup = QStringLiteral("claude-code");
    // The maker's web site, which "Ver o site da Marlo" opens.
    static constexpr const char *kSiteAddress = "https://marlo.app/";

    // What the page reads and drives of the deck. None of it is owned.
    struct Deck {
        Server &server;
        Pairing &pairing;
        FeedStore &feeds;
        KeepAwake &keepAwake;
        const ComputerIdentity &identity;
    };

    // None of the references is owned; all must outlive the page. The page
    // owns launchAtLogin (made for it, so it reads the login status anew).
    // version: the app's version ("1.0" when empty).
    GeneralPage(Deck deck, ClaudeCodeWatch &claude, Clock &clock, Clipboard &clipboard,
                std::unique_ptr<LaunchAtLogin> launchAtLogin, QString version, QObject *parent = nullptr);
    ~GeneralPage() override;

    // "O deck está no ar", "O Brimtile está iniciando…" or "O deck não abriu".
    QString statusTitle() const;
    // Green, yellow or red, by the same status.
    QColor statusColor() const;
    // "http://<host>.local:<port>/" while the deck runs, else empty.
    QString deckAddress() const;
    bool portsBusy() const;
    // "As portas 7272–7292 estão ocupadas"
    QString portsTitle() const;
    // "Nenhum aparelho conectado", "1 aparelho conectado", "<n> aparelhos
    // conectados", with " · Claude Code conectado" while Claude Code posts.
    QString devicesLine() const;
    bool copied() const { return m_copy.copied(); }
    // "Copiar o link", or "Copiado" for 2 s after a copy.
    QString copyTitle() const;
    bool keepAwake() const;
    // Asks for the state; a refusal leaves the switch where it was.
    void setKeepAwake(bool on);
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool on);
    // The first "found" notice of the watch, if any.
    bool hasClaudeNotice() const { return m_notice.has_value(); }
    // "Achei o Claude Code em <n contas> (<folders>). Conecte para ver os
    // limites e as sessões no deck."
    QString claudeNoticeText() const;
    // "Versão <version> · Um app da Marlo"
    QString versionLine() const;
    // "Abre <the site's domain> no navegador", the site link's tip.
    QString siteTip() const;

    Q_INVOKABLE void copyAddress();
    // Starts the listener again from its first port (after every port was busy).
    Q_INVOKABLE void retry();
    // "Conectar um aparelho": asks the window for the devices page.
    Q_INVOKABLE void connectDevice() { Q_EMIT devicesPageRequested(); }
    // "Agora não": the notice is not offered again.
    Q_INVOKABLE void dismissClaudeNotice();
    // "Conectar…": opens the connect sheet, for limits and sessions of
    // every folder.
    Q_INVOKABLE void connectClaude();
    ClaudeSheetHolder *connectSheet() { return &m_sheet; }
    // The open connect sheet, or null.
    ClaudeConnectPageModel *sheet() const { return m_sheet.sheet(); }
    // Closes the sheet and refreshes the watch.
    void closeSheet() { m_sheet.close(); }
    // "Sair do Brimtile"
    Q_INVOKABLE void quit() { Q_EMIT quitRequested(); }
    // "Ver o site da Marlo": asks for the maker's site in the browser.
    Q_INVOKABLE void openSite() { Q_EMIT openRequested(QUrl(QString::fromLatin1(kSiteAddress))); }

Q_SIGNALS:
    void statusChanged();
    void devicesLineChanged();
    void copiedChanged();
    void keepAwakeChanged();
    void launchAtLoginChanged();
    void claudeNoticeChanged();
    void devicesPageRequested();
    void claudeConnectRequested(const brimtile::ClaudeConnectRequest &request);
    void sheetChanged();
    void quitRequested();
    void openRequested(const QUrl &url);

private:
    void noticesChanged();

    Deck m_deck;
    ClaudeCodeWatch &m_claude;
    CopyFeedback m_copy;
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    ClaudeSheetHolder m_sheet;
    QString m_version;
    std::optional<ClaudeCodeWatch::Notice> m_notice;
};

} // namespace brimtile
