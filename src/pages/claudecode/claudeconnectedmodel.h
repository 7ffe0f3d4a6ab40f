#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include "feedaccountsmodel.h"

namespace brimtile {

class Clock;
class FeedStore;

// The Claude Code page's connected layout, shown once the feed group
// "claude-code" has a source: the header's count and last post, which panes
// have something to show, and the accounts. The header and the accounts'
// times are redrawn every 30 s. Each property notifies only when it really
// changes.
class ClaudeConnectedModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Claude Code page")
    Q_DISABLE_COPY_MOVE(ClaudeConnectedModel)
    // "Conectado · 2 contas · último envio há 5 minutos".
    Q_PROPERTY(QString headerText READ headerText NOTIFY headerTextChanged FINAL)
    // The group has items: the limits pane shows the widget's settings.
    Q_PROPERTY(bool limitsOn READ limitsOn NOTIFY limitsOnChanged FINAL)
    // A group source has a labelled activity: the sessions pane shows the
    // sessions widget.
    Q_PROPERTY(bool sessionsConnected READ sessionsConnected NOTIFY sessionsConnectedChanged FINAL)
    Q_PROPERTY(brimtile::FeedAccountsModel *accounts READ accounts CONSTANT FINAL)
public:
    static constexpr int kRedrawMs = 30000;

    // None of the references is owned; all must outlive the model.
    // language: the app's language, for the relative times.
    ClaudeConnectedModel(FeedStore &feeds, Clock &clock, QString language, QObject *parent = nullptr);
    ~ClaudeConnectedModel() override;

    QString headerText() const { return m_view.headerText; }
    bool limitsOn() const { return m_view.limitsOn; }
    bool sessionsConnected() const { return m_view.sessionsConnected; }
    FeedAccountsModel *accounts() const { return m_accounts.get(); }

Q_SIGNALS:
    void headerTextChanged();
    void limitsOnChanged();
    void sessionsConnectedChanged();

private:
    struct View {
        QString headerText;
        bool limitsOn = false;
        bool sessionsConnected = false;
    };
    View compute() const;
    void update();
    void tick();

    FeedStore &m_feeds;
    Clock &m_clock;
    QString m_language;
    View m_view;
    std::unique_ptr<FeedAccountsModel> m_accounts;
};

} // namespace brimtile
