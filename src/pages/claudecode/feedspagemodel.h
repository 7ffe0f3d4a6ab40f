#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace brimtile {

class FeedStore;

// What the Claude Code and general pages read and change of the feed store,
// in the forms QML takes: whether a port is set beside the port itself.
class FeedsPageModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedsPageModel)
    Q_PROPERTY(bool hasTokenHash READ hasTokenHash NOTIFY tokenHashChanged FINAL)
    Q_PROPERTY(bool hasPendingHash READ hasPendingHash NOTIFY pendingHashChanged FINAL)
    Q_PROPERTY(bool hasCommandPort READ hasCommandPort NOTIFY commandPortChanged FINAL)
    Q_PROPERTY(int commandPort READ commandPort NOTIFY commandPortChanged FINAL)
public:
    explicit FeedsPageModel(FeedStore &feeds, QObject *parent = nullptr);

    bool hasTokenHash() const;
    bool hasPendingHash() const;
    bool hasCommandPort() const;
    // The port; 0 while hasCommandPort is false.
    int commandPort() const;

    Q_INVOKABLE void save();
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void rename(const QString &sourceId, const QString &name);
    Q_INVOKABLE void remove(const QString &sourceId);

Q_SIGNALS:
    void tokenHashChanged();
    void pendingHashChanged();
    void commandPortChanged();

private:
    QPointer<FeedStore> m_feeds;
};

} // namespace brimtile
