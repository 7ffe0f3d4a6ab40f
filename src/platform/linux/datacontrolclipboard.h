#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QObject>

#include "platform/linux/qtclipboard.h"

class QThreadPool;

namespace brimtile {

class DesktopSession;

// The clipboard on a Wayland desktop. A window of the app that has the focus
// sets it through Qt. From the background (a deck's tap, the tray menu) the
// desktop takes a clipboard only through its data-control protocol
// (zwlr_data_control_manager_v1, offered by KWin and by wlroots desktops such
// as sway; GNOME's mutter has none): there wl-copy sets the text, fed on its
// standard input so that no other user sees it in a process list, and
// wl-paste reads it back. wl-copy leaves a process of its own behind that
// serves the text until another app replaces it, so the text outlives the
// app as on any desktop.
//
// The compositor is the session's (DesktopSession::waylandDisplaySocket(),
// reached on a connection of the clipboard's own), and the programs are
// found and run with the session's childEnvironment(). The one read of the
// process's environment here is libwayland's, as it takes the connection up
// (WAYLAND_DEBUG): it runs inside the session's readProcessEnvironment().
// Whether the compositor offers the protocol is asked
// once, at the first copy from the background, on a thread of its own and
// within kAskLimit; a compositor that has not answered by then, or that
// closed the connection first, counts as one where copies fail, for the rest
// of the run. Copies asked for meanwhile wait for that answer.
// The programs then run one copy at a time, in the order asked, on a thread of
// their own, each copy within kCopyLimit; the copies asked for while one hung
// fail as soon as it has been ended, and the next one tries again. Nothing of
// it runs on the main thread, and nothing holds up the object's end: the
// question is abandoned, a program still running is ended.
class DataControlClipboard final : public QObject, public Clipboard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataControlClipboard)
public:
    static constexpr std::chrono::milliseconds kAskLimit{2000};
    static constexpr std::chrono::milliseconds kCopyLimit{5000};

    // session must outlive the clipboard.
    explicit DataControlClipboard(const DesktopSession &session, QObject *parent = nullptr);
    ~DataControlClipboard() override;

    bool setText(const QString &text) override;
    void setTextFromBackground(const QString &text, Done done) override;

private:
    // What the compositor of this session said when asked whether it offers
    // data-control.
    enum class Offer {
        Offered,
        NotOffered,     // it said no, or there is no compositor to ask
        NoAnswer,       // it did not answer within the limit
        ConnectionLost, // it closed the connection before it answered
    };
    // Asks the one listening on socket, on the calling thread: the answer, or
    // NoAnswer once limit has passed or stopFd has turned readable.
    static Offer ask(const QString &socket, std::chrono::milliseconds limit, int stopFd,
                     const DesktopSession &session);

    struct Shared;
    struct Waiting {
        QString text;
        Done done;
    };

    void answered(Offer offer);
    void copy(QByteArray utf8, Done done);

    QtClipboard m_focused;
    const DesktopSession &m_session;
    const QString m_socket;
    std::unique_ptr<QThreadPool> m_worker;
    std::shared_ptr<Shared> m_shared;
    // Wakes the question's thread when the object goes.
    int m_stopAsking = -1;
    std::thread m_asker;
    bool m_asked = false;
    std::optional<Offer> m_offer;
    std::vector<Waiting> m_waiting;
};

} // namespace brimtile
