#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>

#include "windowupkeep.h"

class QQmlEngine;


namespace brimtile {

class Appearance;
class Clock;
class DesktopSession;
class ColorScheme;
class HeapTrimmer;
class PageModels;
class Pairing;
class SidebarModel;
class UserDefaults;
class WindowEngine;
class WindowModel;

// The main window: made on its first show, with the QML engine (a start
// without window pays for neither), then shown and hidden. Once it has been
// hidden for kReleaseDelay it is dropped with its engine and scene graph,
// and the heap gives the freed memory back to the system; the next show builds it
// again, on the page the window model holds. Its frame is kept in the user
// defaults under "Brimtile".
class MainWindow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    static constexpr int kWidth = 980;
    static constexpr int kHeight = 700;
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 480;
    static inline const QString kFrameKey = QStringLiteral("windowFrame.Brimtile");
    static constexpr std::chrono::milliseconds kReleaseDelay{60000};

    struct Options {
        // Where the icon catalogue's SVGs are; nothing draws no icons.
        std::optional<QString> iconFolder;
        // Whether to ask the desktop for its animation setting.
        bool readDesktopMotion = true;
        // The app's language (its translator's), for numbers and dates the
        // pages format.
        QString language;
        // Makes the pages' models; nothing shows the pages that need them
        // as placeholders. Not owned.
        PageModels *pages = nullptr;
        // Times the drop of a hidden window; nothing keeps the window for
        // the life of the object. Not owned.
        Clock *clock = nullptr;
        // Takes back what a dropped window freed; nothing leaves it to the
        // heap. Not owned.
        HeapTrimmer *heap = nullptr;
        // The desktop's light or dark preference, followed live; nothing
        // follows Qt's palette alone. Not owned.
        ColorScheme *colorScheme = nullptr;
        // Holds the token the window spends when it asks for the focus;
        // nothing leaves the token to Qt. Not owned.
        DesktopSession *session = nullptr;
    };

    // model, pairing and defaults are not owned and must outlive the window.
    MainWindow(WindowModel &model, Pairing &pairing, UserDefaults &defaults, Options options,
               QObject *parent = nullptr);
    ~MainWindow() override;

    // Makes the window when there is none, then shows it (out of the
    // minimised state), raises it and asks for the keyboard focus.
    void show();

    // Drops the window, its engine and scene graph now, unless it is shown.
    void release();

    bool isMade() const { return m_window != nullptr; }
    QQuickWindow *window() const { return m_window; }
    QQmlEngine *engine() const;
    Appearance *appearance() const;

    // The frame a new window takes: the saved one when it is sound and on a
    // screen, else 980 × 700 centred in available.
    static QRect initialFrame(const std::optional<QString> &saved, const QRect &available,
                              const QList<QRect> &screens);
    static QString frameText(const QRect &frame);

Q_SIGNALS:
    // The window drew its first frame after show(), ms after show() began.
    void shownFrame(qint64 elapsedMs);
    void made();
    // The window was dropped (release()).
    void released();
    // The settings command (Ctrl+,) was given in the window.
    void settingsRequested();

private:
    bool make();
    void saveFrame();
    void refreshClaude();

    WindowModel &m_model;
    Pairing &m_pairing;
    UserDefaults &m_defaults;
    Options m_options;
    std::unique_ptr<WindowEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<SidebarModel> m_sidebar;
    DropWhenHidden m_drop;
    // The sidebar column's state, kept while the window is dropped.
    bool m_sidebarShown = true;
    QElapsedTimer m_showTimer;
    bool m_waitingForFrame = false;
};

} // namespace brimtile
