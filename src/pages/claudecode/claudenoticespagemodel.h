#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"
#include "claude/claudeconnectsheet.h"

namespace brimtile {

// The watch's places and notices as QML takes them, one map per entry:
// a place's settings file, folders, name, whether it exists and is
// readable, its status line ("wrapped", "sendsByItself", "wrappable") with
// the original command, and its hooks ("current", "outdated", "none"); a
// notice's id, kind ("newAccount", "broken", "outdated", "found"), folders,
// places, limits and sessions.
QVariantMap claudePlaceMap(const ClaudeCodeWatch::Place &place);
QVariantMap claudeNoticeMap(const ClaudeCodeWatch::Notice &notice);

// The notices list's view: one row per shown notice, the update action with
// its problem text, and the requests its buttons make.
class ClaudeNoticesPageModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Claude Code page")
    Q_DISABLE_COPY_MOVE(ClaudeNoticesPageModel)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged FINAL)
    Q_PROPERTY(bool needsConnecting READ needsConnecting NOTIFY needsConnectingChanged FINAL)
    // One map per shown notice: those of claudeNoticeMap and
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
