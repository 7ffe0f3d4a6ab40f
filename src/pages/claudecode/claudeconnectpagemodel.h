#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>

#include "claude/claudeconnectsheet.h"

namespace brimtile {

class Clipboard;

// The connect sheet's view: the places with their accounts and plans, the
// ticked ones, the outcomes once connected, and the operations it calls.
class ClaudeConnectPageModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Claude Code page")
    Q_DISABLE_COPY_MOVE(ClaudeConnectPageModel)
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged FINAL)
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY chosenChanged FINAL)
    Q_PROPERTY(bool isDone READ isDone NOTIFY outcomesChanged FINAL)
    Q_PROPERTY(QVariantList outcomes READ outcomes NOTIFY outcomesChanged FINAL)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged FINAL)
    Q_PROPERTY(bool hasJQ READ hasJQ NOTIFY placesChanged FINAL)
    // "Conectar" may be pressed: places ticked, the server listening, jq there.
    Q_PROPERTY(bool connectEnabled READ canConnect NOTIFY connectEnabledChanged FINAL)
    // "Copiar", or "Copiado" once the jq install command was copied.
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY copiedChanged FINAL)
    // The command the jq panel shows and copies.
    Q_PROPERTY(QString installJQCommand READ installJQCommand CONSTANT FINAL)
public:

    // clipboard (not owned) takes the jq install command; none copies
    // nothing. The places are loaded again whenever the app becomes active,
    // until a connection has been made.
    explicit ClaudeConnectPageModel(ClaudeConnectSheet &sheet, Clipboard *clipboard = nullptr,
                                    QObject *parent = nullptr);

    // One map per place: those of claudePlaceMap and
    // accounts, plan and (for a file shared by several folders) sharedLine.
    QVariantList places() const;
    // The ticked settings paths, sorted.
    QStringList chosen() const;
    bool isDone() const { return m_sheet.isDone(); }
    // One map per connected place: place, lines, warning.
    QVariantList outcomes() const;
    QString problem() const { return m_sheet.problem(); }
    bool hasJQ() const { return m_sheet.hasJQ(); }

    Q_INVOKABLE void load() { m_sheet.load(); }
    Q_INVOKABLE void choose(const QString &settingsPath, bool ticked) { m_sheet.choose(settingsPath, ticked); }
    Q_INVOKABLE bool canConnect() const { return m_sheet.canConnect(); }
    Q_INVOKABLE void connectChosen() { m_sheet.connectChosen(); }
    QString copyTitle() const;
    QString installJQCommand() const { return QString::fromLatin1(ClaudeCodeSetup::kInstallJQCommand); }
    Q_INVOKABLE void copyJQ();
    // Tells QML when connectEnabled changed (also after the server's status did).
    void recheck();

Q_SIGNALS:
    void placesChanged();
    void chosenChanged();
    void outcomesChanged();
    void problemChanged();
    void connectEnabledChanged();
    void copiedChanged();

private:
    ClaudeConnectSheet &m_sheet;
    Clipboard *m_clipboard = nullptr;
    bool m_copied = false;
    bool m_canConnect = false;
};

} // namespace brimtile
