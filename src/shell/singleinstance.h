#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

namespace brimtile {

// One running app per user. The first start listens on a local socket in the
// user's runtime folder; a later start finds it there, asks it to reopen (show
// its main window, passing on the launcher's activation token so that the
// window may take the focus on Wayland) and leaves, so that two processes never serve the deck or
// write the same files.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    enum class Role {
        Primary,    // this process is the app; it now listens for later starts
        HandedOver, // another process is the app and was asked to reopen
        Unanswered, // another process holds the socket but did not answer
        Alone,      // the socket could not be set up: run without the guard
    };

    // socketPath: a full path; see defaultSocketPath().
    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // brimtile.instance in a folder only this user can enter: the runtime
    // folder ($XDG_RUNTIME_DIR); without one, brimtile-<uid> in the temporary
    // folder, made 0700; when that name was taken by someone else (or left
    // open), brimtile-instance in the user's cache folder. Empty when none of
    // them is private (claim() then runs without the guard).
    static QString defaultSocketPath();

    // Decides this process's role. Starts that race are serialised through a
    // lock file beside the socket. activationToken, the one this start's
    // launcher gave, goes to the running app when this start hands over.
    Role claim(const QByteArray &activationToken = {});

    QString socketPath() const { return m_path; }

    // text when it can be a desktop's activation token (1 to 256 printable
    // ASCII characters, no space), else empty.
    static QByteArray activationTokenOf(const QByteArray &text);

Q_SIGNALS:
    // A later start asked the running app to reopen; token is the activation
    // token that its launcher gave it, or empty.
    void reopenRequested(const QByteArray &token);

private:
    enum class HandOver { NoOne, Done, Unanswered };
    HandOver handOver(const QByteArray &activationToken);
    void acceptPending();

    QString m_path;
    QLocalServer *m_server = nullptr;
};

} // namespace brimtile
