#pragma once

#include <QObject>

class QSocketNotifier;

namespace brimtile {

// SIGTERM, SIGINT and SIGHUP turned into an orderly quit: the handler only
// writes the signal's number into a pipe, and the event loop reads it and
// reports it. One instance per process.
class QuitSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place.
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace brimtile
