#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "claude/claudecodewatch.h"
#include "claude/claudeconnectsheet.h"

namespace brimtile {

// The Claude Code page's view of the watch: the places and notices as one
// map per entry, and the operations its buttons call.
class ClaudeWatchPageModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaudeWatchPageModel)
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged FINAL)
    Q_PROPERTY(QVariantList notices READ notices NOTIFY noticesChanged FINAL)
    Q_PROPERTY(bool hasJQ READ hasJQ NOTIFY hasJQChanged FINAL)
public:
    explicit ClaudeWatchPageModel(ClaudeCodeWatch &watch, QObject *parent = nullptr);

    QVariantList places() const;
    QVariantList notices() const;
    bool hasJQ() const { return m_watch.hasJQ(); }

    Q_INVOKABLE void refresh() { m_watch.refresh(); }
    Q_INVOKABLE void dismiss(const QString &noticeID) { m_watch.dismiss(noticeID); }
    Q_INVOKABLE void disconnected() { m_watch.disconnected(); }

    // One map per place / notice.
    static QVariantMap toVariant(const ClaudeCodeWatch::Place &place);
    static QVariantMap toVariant(const ClaudeCodeWatch::Notice &notice);

Q_SIGNALS:
    void placesChanged();
    void noticesChanged();
    void hasJQChanged();

private:
    ClaudeCodeWatch &m_watch;
};

// The notices list's view: one row per shown notice, the update action with
// its problem text, and the requests its buttons make.
class ClaudeNoticesPageModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClaudeNoticesPageModel)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged FINAL)
    Q_PROPERTY(bool needsConnecting READ needsConnecting NOTIFY needsConnectingChanged FINAL)
    // One map per shown notice: those of ClaudeWatchPageModel::toVariant and
    // title, detail, action (the label of its main button), canDismiss and
    // actionEnabled.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged FINAL)
public:
    explicit ClaudeNoticesPageModel(ClaudeCodeNotices &notices, QObject *parent = nullptr);

    QString problem() const { return m_notices.problem(); }
    bool needsConnecting() const { return m_notices.needsConnecting(); }
    QVariantList rows() const;

    Q_INVOKABLE void updateConnection() { m_notices.updateConnection(); }
    // "Agora não": the notice is turned down.
    Q_INVOKABLE void dismiss(const QString &noticeID) { m_notices.dismiss(noticeID); }
    Q_INVOKABLE brimtile::ClaudeConnectRequest requestFor(const QString &noticeID) const
    {
        return m_notices.requestFor(noticeID);
    }

Q_SIGNALS:
    void problemChanged();
    void needsConnectingChanged();
    void rowsChanged();

private:
    ClaudeCodeNotices &m_notices;
};

} // namespace brimtile
