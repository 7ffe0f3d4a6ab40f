#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqml.h>

namespace brimtile {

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

} // namespace brimtile
