#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>

#include "deck/decksettings.h"

namespace brimtile {

class FeedStore;

// What the Claude Code widget and the sessions widget are set to in the
// deck settings, as the connected layout shows and changes it: the show
// setting, the stale time, the sizes, the colour thresholds, the account,
// the lines, and the examples drawn from them. Every change is written to
// the deck settings; each property notifies only when it really changes.
class ClaudeOptionsModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Claude Code page")
    Q_DISABLE_COPY_MOVE(ClaudeOptionsModel)
    // The show setting of the Claude Code widget ("whenAvailable").
    Q_PROPERTY(QString show READ show NOTIFY showChanged FINAL)
    Q_PROPERTY(int staleMinutes READ staleMinutes NOTIFY staleMinutesChanged FINAL)
    Q_PROPERTY(QString staleSubtitle READ staleSubtitle NOTIFY staleSubtitleChanged FINAL)
    Q_PROPERTY(int groupSpan READ groupSpan NOTIFY groupSpanChanged FINAL)
    Q_PROPERTY(int sessionsSpan READ sessionsSpan NOTIFY sessionsSpanChanged FINAL)
    Q_PROPERTY(int yellow READ yellow NOTIFY yellowChanged FINAL)
    Q_PROPERTY(int red READ red NOTIFY redChanged FINAL)
    // {title, value}: "Última usada" (value "") then one per group source.
    Q_PROPERTY(QVariantList accountChoices READ accountChoices NOTIFY accountChoicesChanged FINAL)
    // The chosen account's index in accountChoices; -1 for a source gone.
    Q_PROPERTY(int accountIndex READ accountIndex NOTIFY accountIndexChanged FINAL)
    // {id, title, name, on, enabled}: one chip per group item.
    Q_PROPERTY(QVariantList lineChips READ lineChips NOTIFY lineChipsChanged FINAL)
    Q_PROPERTY(QString linesNote READ linesNote NOTIFY linesNoteChanged FINAL)
    Q_PROPERTY(QStringList chosenLines READ chosenLines NOTIFY chosenLinesChanged FINAL)
    // What the widget examples draw: {id, short, icon, kind, value} rows and
    // the account names.
    Q_PROPERTY(QVariantList exampleRows READ exampleRows NOTIFY exampleRowsChanged FINAL)
    Q_PROPERTY(QStringList exampleAccounts READ exampleAccounts NOTIFY exampleAccountsChanged FINAL)
public:
    static constexpr int kMaxLines = 4;

    // None of the references is owned; both must outlive the model.
    ClaudeOptionsModel(FeedStore &feeds, DeckSettings &settings, QObject *parent = nullptr);

    QString show() const { return m_view.show; }
    int staleMinutes() const { return m_view.staleMinutes; }
    QString staleSubtitle() const { return m_view.staleSubtitle; }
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

    // "5 horas", "1 hora" or "<n> minutos".
    static QString staleTitle(qint64 minutes);

    Q_INVOKABLE void setShow(const QString &raw);
    Q_INVOKABLE void setGroupSpan(int span);
    Q_INVOKABLE void setSessionsSpan(int span);
    Q_INVOKABLE void setStaleMinutes(int minutes);
    // The source id of the account, "" for the last one used.
    Q_INVOKABLE void setAccount(const QString &sourceId);
    Q_INVOKABLE void setYellow(int percent);
    Q_INVOKABLE void setRed(int percent);
    Q_INVOKABLE void toggleLine(const QString &itemId);

Q_SIGNALS:
    void showChanged();
    void staleMinutesChanged();
    void staleSubtitleChanged();
    void groupSpanChanged();
    void sessionsSpanChanged();
    void yellowChanged();
    void redChanged();
    void accountChoicesChanged();
    void accountIndexChanged();
    void lineChipsChanged();
    void linesNoteChanged();
    void chosenLinesChanged();
    void exampleRowsChanged();
    void exampleAccountsChanged();

private:
    struct View {
        QString show;
        int staleMinutes = 0;
        QString staleSubtitle;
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
    };
    View compute() const;
    void update();
    // Reads the group's options, edits them and stores them.
    void editGroupOptions(const std::function<void(DeckSettings::GroupOptions &)> &edit);

    FeedStore &m_feeds;
    DeckSettings &m_settings;
    View m_view;
};

} // namespace brimtile
