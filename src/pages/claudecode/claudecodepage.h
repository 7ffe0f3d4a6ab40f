#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"
#include "deck/decksettings.h"
#include "claudeconnectpagemodel.h"
#include "claudesheetholder.h"
#include "claudenoticespagemodel.h"

namespace brimtile {

class Server;
class FeedStore;
class DeckSettings;
class Clipboard;
class Clock;
class FeedStore;

// Every account that posts: one row per source of the feed store, in store
// order, with its name and when it last posted. The relative times are
// redrawn by refreshTimes().
class FeedAccountsModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Claude Code page")
    Q_DISABLE_COPY_MOVE(FeedAccountsModel)
public:
    enum Role {
        SourceIdRole = Qt::UserRole + 1,
        NameRole,     // the custom name, else the title
        LastPostRole, // "Último envio há 2 minutos"; empty before anything dated
    };

    // language: the app's language, for the relative times.
    FeedAccountsModel(FeedStore &feeds, Clock &clock, QString language, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The store trims, cuts and clears the name; an unchanged name is a no-op.
    Q_INVOKABLE void rename(const QString &sourceId, const QString &name);
    Q_INVOKABLE void remove(const QString &sourceId);
    // Redraws the relative times of rows whose text changed.
    void refreshTimes();

private:
    struct Row {
        QString id;
        QString name;
        QString lastPost;
        bool operator==(const Row &) const = default;
    };
    QList<Row> rows() const;
    void reload();

    FeedStore &m_feeds;
    Clock &m_clock;
    QString m_language;
    QList<Row> m_rows;
};

// The Claude Code page: the welcome layout until the feed group
// "claude-code" has a source, the connected layout afterwards; the widget's
// show setting, sizes, account, lines, colours and stale time written to the
// deck settings; the accounts; the token change; the disconnection; and the
// connect sheet it opens. Built anew for every visit; it stores nothing of
// its own. The header and the accounts' times are redrawn every 30 s.
class ClaudeCodePage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page models")
    Q_DISABLE_COPY_MOVE(ClaudeCodePage)
    // Derived state, all notified by viewChanged when any of it really changes.
    Q_PROPERTY(bool connected READ connected NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool wasConnected READ wasConnected NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool hasOldFormat READ hasOldFormat NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString welcomeAbout READ welcomeAbout NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString connectTitle READ connectTitle NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString headerText READ headerText NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString show READ show NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString staleSubtitle READ staleSubtitle NOTIFY viewChanged FINAL)
    Q_PROPERTY(int staleMinutes READ staleMinutes NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool limitsOn READ limitsOn NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool sessionsConnected READ sessionsConnected NOTIFY viewChanged FINAL)
    Q_PROPERTY(int groupSpan READ groupSpan NOTIFY viewChanged FINAL)
    Q_PROPERTY(int sessionsSpan READ sessionsSpan NOTIFY viewChanged FINAL)
    Q_PROPERTY(int yellow READ yellow NOTIFY viewChanged FINAL)
    Q_PROPERTY(int red READ red NOTIFY viewChanged FINAL)
    // {title, value}: "Última usada" (value "") then one per group source.
    Q_PROPERTY(QVariantList accountChoices READ accountChoices NOTIFY viewChanged FINAL)
    // The chosen account's index in accountChoices; -1 for a source gone.
    Q_PROPERTY(int accountIndex READ accountIndex NOTIFY viewChanged FINAL)
    // {id, title, name, on, enabled}: one chip per group item.
    Q_PROPERTY(QVariantList lineChips READ lineChips NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString linesNote READ linesNote NOTIFY viewChanged FINAL)
    Q_PROPERTY(QStringList chosenLines READ chosenLines NOTIFY viewChanged FINAL)
    // What the widget examples draw: {id, short, icon, kind, value} rows,
    // account names, and the group options {yellow, red, staleMinutes}.
    Q_PROPERTY(QVariantList exampleRows READ exampleRows NOTIFY viewChanged FINAL)
    Q_PROPERTY(QStringList exampleAccounts READ exampleAccounts NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantMap groupOptions READ groupOptions NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantList sampleRows READ sampleRows CONSTANT FINAL)
    Q_PROPERTY(QStringList sampleAccounts READ sampleAccounts CONSTANT FINAL)
    Q_PROPERTY(QStringList sampleLines READ sampleLines CONSTANT FINAL)
    // "Trocar", or "Trocado" after a successful change.
    Q_PROPERTY(QString tokenTitle READ tokenTitle NOTIFY viewChanged FINAL)
    // The places whose settings.json the last disconnection could not edit.
    Q_PROPERTY(QStringList disconnectProblems READ disconnectProblems NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool wantsLimits READ wantsLimits WRITE setWantsLimits NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool wantsSessions READ wantsSessions WRITE setWantsSessions NOTIFY viewChanged FINAL)
    Q_PROPERTY(brimtile::FeedAccountsModel *accounts READ accounts CONSTANT FINAL)
    Q_PROPERTY(brimtile::ClaudeNoticesPageModel *notices READ notices CONSTANT FINAL)
    // The open connect sheet, or null.
    Q_PROPERTY(brimtile::ClaudeConnectPageModel *sheet READ sheet NOTIFY sheetChanged FINAL)
public:
    static inline const QString kGroup = QStringLiteral("claude-code");
    static inline const QString kGroupKey = QStringLiteral("group:claude-code");
    static inline const QString kSessionsKey = QStringLiteral("sessions:claude-code");
    static constexpr int kRedrawMs = 30000;
    static constexpr int kMaxLines = 4;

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

    bool connected() const { return m_view.connected; }
    bool wasConnected() const { return m_view.wasConnected; }
    bool hasOldFormat() const { return m_view.hasOldFormat; }
    bool serverRunning() const { return m_view.serverRunning; }
    QString welcomeAbout() const { return m_view.welcomeAbout; }
    QString connectTitle() const { return m_view.connectTitle; }
    bool canConnect() const { return m_view.canConnect; }
    bool showsCancel() const { return m_view.showsCancel; }
    QString statusText() const { return m_view.statusText; }
    QString headerText() const { return m_view.headerText; }
    QString show() const { return m_view.show; }
    QString staleSubtitle() const { return m_view.staleSubtitle; }
    int staleMinutes() const { return m_view.staleMinutes; }
    bool limitsOn() const { return m_view.limitsOn; }
    bool sessionsConnected() const { return m_view.sessionsConnected; }
    int groupSpan() const { return m_view.groupSpan; }
    int sessionsSpan() const { return m_view.sessionsSpan; }
    int yellow() const { return m_view.yellow; }
    int red() const { return m_view.red; }
    QVariantList accountChoices() const { return m_view.accountChoices; }
    int accountIndex() const { return m_view.accountIndex; }
    QVariantList lineChips() const { return m_view.lineChips; }
    QString linesNote() const { return m_view.linesNote; }
    QStringList chosenLines() const { return m_view.chosenLines; }
    QVariantList exampleRows() const { return m_view.exampleRows; }
    QStringList exampleAccounts() const { return m_view.exampleAccounts; }
    QVariantMap groupOptions() const { return m_view.groupOptions; }
    static QVariantList sampleRows();
    static QStringList sampleAccounts();
    static QStringList sampleLines();
    QString tokenTitle() const { return m_view.tokenTitle; }
    QStringList disconnectProblems() const { return m_view.disconnectProblems; }
    bool wantsLimits() const { return m_wantsLimits; }
    bool wantsSessions() const { return m_wantsSessions; }
    void setWantsLimits(bool on);
    void setWantsSessions(bool on);
    FeedAccountsModel *accounts() const { return m_accounts.get(); }
    ClaudeNoticesPageModel *notices() const { return m_noticesModel.get(); }
    ClaudeConnectPageModel *sheet() const { return m_sheet.sheet(); }

    // "5 horas", "1 hora" or "<n> minutos".
    static QString staleTitle(qint64 minutes);

    // The widget's settings.
    Q_INVOKABLE void setShow(const QString &raw);
    Q_INVOKABLE void setGroupSpan(int span);
    Q_INVOKABLE void setSessionsSpan(int span);
    Q_INVOKABLE void setStaleMinutes(int minutes);
    // The source id of the account, "" for the last one used.
    Q_INVOKABLE void setAccount(const QString &sourceId);
    Q_INVOKABLE void setYellow(int percent);
    Q_INVOKABLE void setRed(int percent);
    Q_INVOKABLE void toggleLine(const QString &itemId);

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
    Q_INVOKABLE void closeSheet();

    // A new feed token (the old one stays valid until the new one arrives).
    Q_INVOKABLE void changeToken();
    // Takes out what the app added to Claude Code, then clears the feed
    // store and the watch, in that order.
    Q_INVOKABLE void disconnect();

    // Recomputes what the page shows (the timer does it every 30 s).
    Q_INVOKABLE void redraw();

Q_SIGNALS:
    void viewChanged();
    void sheetChanged();

private:
    struct View {
        bool connected = false;
        bool wasConnected = false;
        bool hasOldFormat = false;
        bool serverRunning = false;
        QString welcomeAbout;
        QString connectTitle;
        bool canConnect = false;
        bool showsCancel = false;
        QString statusText;
        QString headerText;
        QString show;
        QString staleSubtitle;
        int staleMinutes = 0;
        bool limitsOn = false;
        bool sessionsConnected = false;
        int groupSpan = 1;
        int sessionsSpan = 1;
        int yellow = 0;
        int red = 0;
        QVariantList accountChoices;
        int accountIndex = 0;
        QVariantList lineChips;
        QString linesNote;
        QStringList chosenLines;
        QVariantList exampleRows;
        QStringList exampleAccounts;
        QVariantMap groupOptions;
        QString tokenTitle;
        QStringList disconnectProblems;
        bool operator==(const View &) const = default;
    };
    View compute() const;
    void tick();
    // Reads the group's options, edits them and stores them.
    void editGroupOptions(const std::function<void(DeckSettings::GroupOptions &)> &edit);
    std::optional<quint16> runningPort() const;

    Deck m_deck;
    ClaudeCodeWatch &m_watch;
    Clock &m_clock;
    Clipboard &m_clipboard;
    QString m_language;
    bool m_wantsLimits = true;
    bool m_wantsSessions = true;
    bool m_tokenChanged = false;
    QStringList m_disconnectProblems;
    View m_view;
    std::unique_ptr<FeedAccountsModel> m_accounts;
    std::unique_ptr<ClaudeCodeNotices> m_notices;
    std::unique_ptr<ClaudeNoticesPageModel> m_noticesModel;
    ClaudeSheetHolder m_sheet;
};

} // namespace brimtile
