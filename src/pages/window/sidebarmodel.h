#pragma once

#include <QAbstractListModel>
#include <QtQml/qqml.h>

#include "windowsection.h"

namespace brimtile {

class ClaudeCodeWatch;
class Pairing;

// The sidebar's rows, as the table of sections gives them: the five pages,
// then one row per coming-soon integration. The devices row counts the pending pairing requests and the
// Claude Code row the watch's notices; the other badges are 0.
class SidebarModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_DISABLE_COPY_MOVE(SidebarModel)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        IconRole,
        SectionRole, // the section's case name
        BadgeRole,
        SoonRole, // true for the rows under "Em breve"
    };

    // pairing and watch are not owned and must outlive the model.
    SidebarModel(Pairing &pairing, ClaudeCodeWatch &watch, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of a section.
    static int rowOf(WindowSection section);

private:
    void badgeChanged(WindowSection section);
    int badge(WindowSection section) const;

    Pairing &m_pairing;
    ClaudeCodeWatch &m_watch;
};

} // namespace brimtile
