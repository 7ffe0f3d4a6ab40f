#pragma once

#include <memory>

#include <QObject>

#include "platform/linux/qtclipboard.h"

class QThreadPool;

namespace brimtile {

// The clipboard on a Wayland desktop. A window of the app that has the focus
// sets it through Qt. From the background (a deck's tap, the tray menu) the
// desktop takes a clipboard only through its data-control protocol
// (zwlr_data_control_manager_v1, offered by KWin and by wlroots desktops such
// as sway; GNOME's mutter has none): there wl-copy sets the text, fed on its
// standard input so that no other user sees it in a process list, and
// wl-paste reads it back. wl-copy leaves a process of its own behind that
// serves the text until another app replaces it, so the text outlives the
// app as on any desktop. The programs run one copy at a time on a thread of
// their own, never on the main thread.
class DataControlClipboard final : public QObject, public Clipboard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataControlClipboard)
public:
    explicit DataControlClipboard(QObject *parent = nullptr);
    ~DataControlClipboard() override;

    bool setText(const QString &text) override;
    void setTextFromBackground(const QString &text, Done done) override;

    // Whether the compositor of this session ($WAYLAND_DISPLAY) offers the
    // data-control protocol. Talks to the compositor: not for the main thread.
    static bool compositorOffersDataControl();

    // The whole copy from the background, on the calling thread: wl-copy
    // and wl-paste are looked up on PATH.
    static Outcome copy(const QByteArray &utf8);

private:
    QtClipboard m_focused;
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace brimtile
