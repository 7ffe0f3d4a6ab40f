#pragma once

#include <QObject>

namespace brimtile {

// Software updates. There is no update feed for this build yet: the updater
// starts, never shows an announcement and cannot check.
class Updates final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Updates)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged FINAL)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged FINAL)
    Q_PROPERTY(bool isShowingScheduledUpdate READ isShowingScheduledUpdate NOTIFY isShowingScheduledUpdateChanged FINAL)
public:
    explicit Updates(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Starts the updater once; later calls do nothing.
    void start();

    bool isRunning() const { return m_running; }
    bool canCheck() const { return false; }
    bool isShowingScheduledUpdate() const { return false; }
    // Whether an update controller exists to check with.
    bool hasController() const { return false; }
    // A user-visible check; nothing to do without an update feed.
    void checkForUpdates() {}

Q_SIGNALS:
    void isRunningChanged();
    void canCheckChanged();
    void isShowingScheduledUpdateChanged();

private:
    bool m_running = false;
};

} // namespace brimtile
