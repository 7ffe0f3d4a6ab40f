#include "windowfront.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "pageslogging.h"
#include "platform/desktopsession.h"

namespace brimtile {

namespace {

// With the session, the request may be asked a moment later (see
// DesktopSession::spendActivationToken()): by then the window may have been
// hidden again, and then asks nothing.
void askForTheFocus(QWindow &window, DesktopSession *session)
{
    if (!session) {
        window.requestActivate();
        return;
    }
    session->spendActivationToken(&window, [&window] {
        if (window.isVisible())
            window.requestActivate();
    });
}

// Asks for the focus at the window's first expose: the compositor can
// activate only a window that is on screen, and would drop the request
// (and the launcher's one-time token with it) for a surface not shown yet.
class ActivateWhenExposed final : public QObject {
public:
    // Its name, by which a window that already waits is found.
    static inline const QString kName = QStringLiteral("brimtile-activate-when-exposed");

    ActivateWhenExposed(QWindow &window, DesktopSession *session)
        : QObject(&window)
        , m_window(&window)
        , m_session(session)
    {
        setObjectName(kName);
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            m_window->removeEventFilter(this);
            QWindow *window = m_window;
            deleteLater();
            askForTheFocus(*window, m_session);
        }
        return false;
    }

private:
    QPointer<QWindow> m_window;
    DesktopSession *m_session;
};

} // namespace

void bringToFront(QWindow &window, DesktopSession *session)
{
    // Out of the minimised state, but kept maximised or full screen
    // (QWindow::show() would make it a normal window again).
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.setVisible(true);
    window.raise();
    // Qt's X11 platform itself holds an early request until the window is
    // mapped; its Wayland platform does not.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (!wayland || window.isExposed()) {
        askForTheFocus(window, session);
        return;
    }
    // (By its name: the class has no meta-object of its own, and a cast
    // would take any child of the window for it.)
    if (!window.findChild<QObject *>(ActivateWhenExposed::kName, Qt::FindDirectChildrenOnly))
        new ActivateWhenExposed(window, session);
}

void logStateChanges(QWindow &window)
{
    QObject::connect(&window, &QWindow::windowStateChanged, &window, [&window](Qt::WindowState state) {
        const char *name = state == Qt::WindowMinimized ? "minimised"
            : state == Qt::WindowMaximized              ? "maximised"
            : state == Qt::WindowFullScreen             ? "full screen"
                                                        : "normal";
        qCDebug(lcPages).noquote() << "the window" << window.title() << "is now" << name;
    });
}

} // namespace brimtile
