#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace brimtile {

class ClaudeCodeWatch;
class FeedStore;
class Server;

// The Claude Code page's welcome layout, shown until the feed group
// "claude-code" has a source: what the hero and the status line say, the
// two switches of what to connect, the connect button and whether
// "Cancelar" is offered, and the banner's sample widget. Each property
// notifies only when it really changes.
class ClaudeWelcomeModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Claude Code page")
    Q_DISABLE_COPY_MOVE(ClaudeWelcomeModel)
    // A token was issued and nothing of the group has arrived yet.
    Q_PROPERTY(bool wasConnected READ wasConnected NOTIFY wasConnectedChanged FINAL)
    // Sources post, but none in the group: an older connection.
    Q_PROPERTY(bool hasOldFormat READ hasOldFormat NOTIFY hasOldFormatChanged FINAL)
    Q_PROPERTY(QString about READ about NOTIFY aboutChanged FINAL)
    Q_PROPERTY(QString connectTitle READ connectTitle NOTIFY connectTitleChanged FINAL)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY canConnectChanged FINAL)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY showsCancelChanged FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged FINAL)
    Q_PROPERTY(bool wantsLimits READ wantsLimits WRITE setWantsLimits NOTIFY wantsLimitsChanged FINAL)
    Q_PROPERTY(bool wantsSessions READ wantsSessions WRITE setWantsSessions NOTIFY wantsSessionsChanged FINAL)
    // The banner's sample widget: {id, short, icon, kind, value} rows, the
    // account names and the lines it shows.
    Q_PROPERTY(QVariantList sampleRows READ sampleRows CONSTANT FINAL)
    Q_PROPERTY(QStringList sampleAccounts READ sampleAccounts CONSTANT FINAL)
    Q_PROPERTY(QStringList sampleLines READ sampleLines CONSTANT FINAL)
public:
    // None of the references is owned; all must outlive the model.
    ClaudeWelcomeModel(FeedStore &feeds, Server &server, ClaudeCodeWatch &watch, QObject *parent = nullptr);

    bool wasConnected() const { return m_view.wasConnected; }
    bool hasOldFormat() const { return m_view.hasOldFormat; }
    QString about() const { return m_view.about; }
    QString connectTitle() const { return m_view.connectTitle; }
    bool canConnect() const { return m_view.canConnect; }
    bool showsCancel() const { return m_view.showsCancel; }
    QString statusText() const { return m_view.statusText; }
    bool wantsLimits() const { return m_wantsLimits; }
    bool wantsSessions() const { return m_wantsSessions; }
    void setWantsLimits(bool on);
    void setWantsSessions(bool on);
    static QVariantList sampleRows();
    static QStringList sampleAccounts();
    static QStringList sampleLines();

Q_SIGNALS:
    void wasConnectedChanged();
    void hasOldFormatChanged();
    void aboutChanged();
    void connectTitleChanged();
    void canConnectChanged();
    void showsCancelChanged();
    void statusTextChanged();
    void wantsLimitsChanged();
    void wantsSessionsChanged();

private:
    struct View {
        bool wasConnected = false;
        bool hasOldFormat = false;
        QString about;
        QString connectTitle;
        bool canConnect = false;
        bool showsCancel = false;
        QString statusText;
    };
    View compute() const;
    void update();

    FeedStore &m_feeds;
    Server &m_server;
    ClaudeCodeWatch &m_watch;
    bool m_wantsLimits = true;
    bool m_wantsSessions = true;
    View m_view;
};

} // namespace brimtile
