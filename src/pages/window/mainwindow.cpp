/*
 * Builds the main window from QML on demand, remembers its frame and takes it down when it has
 * stayed hidden. show() calls make() when there is no window; make() creates the engine, the
 * sidebar model and the window in that order, then connects the saving of the frame, the refresh
 * of the Claude watch and the delayed drop. release() takes them apart in reverse order and keeps
 * just the sidebar's state for the next make(). The first page is built only after a frame has
 * been drawn.
 */
#include "mainwindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QTimer>
#include <QQuickWindow>
#include <QScreen>

#include "base/clock.h"
#include "claude/claudecodewatch.h"
#include "appearance.h"
#include "pageslogging.h"
#include "pagemodels.h"
#include "sidebarmodel.h"
#include "windowengine.h"
#include "windowfront.h"
#include "windowmodel.h"
#include "svgimage.h"
#include "windowupkeep.h"
#include "platform/heaptrimmer.h"
#include "platform/userdefaults.h"

namespace brimtile {

namespace {

// Builds what the window's engine incubates (its first page) in one go,
// right after the window drew a frame: the first frame does not wait for
// the page, and the page does not wait for many frames.
class AfterFrameIncubation final : public QObject, public QQmlIncubationController {
public:
    explicit AfterFrameIncubation(QQuickWindow &window)
        : QObject(&window)
    {
        // With a threaded render loop this signal comes from the render thread. Naming this as the
        // context makes the lambda run in the controller's own thread, so the flags need no lock.
        connect(&window, &QQuickWindow::frameSwapped, this, [this] {
            m_drawn = true;
            schedule();
        });
    }

protected:
    // Catches objects that start to incubate after the first frame; before that frame schedule()
    // does nothing, and the frame itself calls it again.
    void incubatingObjectCountChanged(int) override { schedule(); }

private:
    void schedule()
    {
        if (!m_drawn || m_scheduled || incubatingObjectCount() == 0)
            return;
        m_scheduled = true;
        // The zero timer moves the work out of the engine's notification into a later pass of the
        // event loop. The flag is cleared first, so that a change of the count during the work can
        // schedule another round. The limit of 10000 ms is there to finish in one go, and the
        // event loop stands still meanwhile.
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            incubateFor(10000);
        });
    }

    bool m_drawn = false;
    bool m_scheduled = false;
};

} // namespace

MainWindow::MainWindow(WindowModel &model, Pairing &pairing, UserDefaults &defaults, Options options,
                       QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_pairing(pairing)
    , m_defaults(defaults)
    , m_options(std::move(options))
    , m_drop(m_options.clock, kReleaseDelay, this, [this] { release(); })
{
}

MainWindow::~MainWindow()
{
    // The window uses the sidebar model and the engine, which are members and live until this body
    // has ended.
    delete m_window;
}

QQmlEngine *MainWindow::engine() const
{
    return m_engine ? &m_engine->engine() : nullptr;
}

Appearance *MainWindow::appearance() const
{
    return m_engine ? &m_engine->appearance() : nullptr;
}

void MainWindow::show()
{
    // Started before make(), so that the time reported by shownFrame includes building the window.
    m_showTimer.start();
    m_drop.shown();
    if (!m_window && !make())
        return;
    // Set before the window is brought forward, so that the next frame drawn is the one reported.
    m_waitingForFrame = true;
    bringToFront(*m_window, m_options.session);
}

void MainWindow::release()
{
    if (!m_window || m_window->isVisible())
        return;
    // Has to be read while the window still exists; make() hands the value to the new window as an
    // initial property.
    m_sidebarShown = m_window->property("sidebarShown").toBool();
    delete m_window;
    m_sidebar.reset();
    m_engine.reset();
    // Comes last, when window, sidebar model and engine have all given back their memory.
    if (m_options.heap)
        m_options.heap->trim();
    qCInfo(lcPages) << "the main window was dropped";
    Q_EMIT released();
}


bool MainWindow::make()
{
    m_engine = std::make_unique<WindowEngine>(
        WindowEngine::Options{m_options.iconFolder, m_options.language, m_options.readDesktopMotion,
                              m_options.colorScheme});
    m_sidebar = std::make_unique<SidebarModel>(m_pairing, m_model.claude());

    QString error;
    QObject *root = m_engine->create(QUrl(QStringLiteral("qrc:/Brimtile/Pages/Main.qml")),
                                     {
                                         {QStringLiteral("windowModel"), QVariant::fromValue(&m_model)},
                                         {QStringLiteral("sidebarModel"), QVariant::fromValue(m_sidebar.get())},
                                         {QStringLiteral("appearance"), QVariant::fromValue(&m_engine->appearance())},
                                         {QStringLiteral("pages"), QVariant::fromValue(m_options.pages)},
                                         {QStringLiteral("sidebarShown"), m_sidebarShown},
                                     },
                                     &error);
    // The cast gives null both when nothing was created and when the root is not a window.
    // Deleting root below covers both cases, and with m_window null the next show() tries again.
    m_window = qobject_cast<QQuickWindow *>(root);
    if (!m_window) {
        qCCritical(lcPages).noquote() << "the main window could not be made:" << error;
        delete root;
        m_sidebar.reset();
        m_engine.reset();
        return false;
    }

    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen a 980 × 700 area at the origin stands in, so that initialFrame()
    // still has something to centre in.
    const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, kWidth, kHeight);
    m_window->setIcon(drawnIcon(QStringLiteral(":/Brimtile/Pages/brand/brimtile.svg")));
    m_window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    // Placed before saveFrame() is connected below, so the initial placing is not written back as
    // if the user had moved the window.
    m_window->setGeometry(initialFrame(m_defaults.string(kFrameKey), available, screens));

    logStateChanges(*m_window);
    // The first page is built after the window's first frame.
    m_engine->engine().setIncubationController(new AfterFrameIncubation(*m_window));
    QMetaObject::invokeMethod(m_window, "buildFirstPage");

    // The signal is declared in QML, so there is no C++ member to point to and the connection goes
    // by name.
    connect(m_window, SIGNAL(settingsRequested()), this, SIGNAL(settingsRequested()));
    for (const auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(m_window, signal, this, &MainWindow::saveFrame);
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            refreshClaude();
        else
            m_drop.hidden();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_window && m_window->isVisible())
            refreshClaude();
    });
    // Runs for every frame, but only the first one after show() passes the flag.
    connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
        if (!m_waitingForFrame)
            return;
        m_waitingForFrame = false;
        Q_EMIT shownFrame(m_showTimer.elapsed());
    });
    Q_EMIT made();
    return true;
}

void MainWindow::saveFrame()
{
    // A maximised, minimised or hidden window leaves the stored frame alone, so the last normal
    // frame is the one that comes back.
    if (m_window && m_window->isVisible() && m_window->windowState() == Qt::WindowNoState)
        m_defaults.setString(kFrameKey, frameText(m_window->geometry()));
}

void MainWindow::refreshClaude()
{
    m_model.claude().refresh();
}

QString MainWindow::frameText(const QRect &frame)
{
    // Gives for example "100 80 980 700", the form initialFrame() splits again.
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QRect MainWindow::initialFrame(const std::optional<QString> &saved, const QRect &available,
                               const QList<QRect> &screens)
{
    if (saved) {
        const QStringList parts = saved->split(QLatin1Char(' '));
        QList<int> values;
        // The first part that is not a number ends the reading: "10 20 x 700" leaves two values,
        // and the count check below then rejects the text.
        for (const QString &part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok);
            if (!ok)
                break;
            values.append(value);
        }
        // The count is tested first, which makes the indexing valid. Only the sizes have limits
        // here; the position is judged against the screens.
        if (values.size() == 4 && values[2] >= kMinimumWidth && values[3] >= kMinimumHeight && values[2] <= 100000
            && values[3] <= 100000) {
            const QRect frame(values[0], values[1], values[2], values[3]);
            // Any overlap will do, so a window partly off the screen comes back where it was. A
            // frame starting at x 1920 does not touch a lone screen 1920 wide, whose last column
            // is 1919, and the default is used.
            for (const QRect &screen : screens) {
                if (screen.intersects(frame))
                    return frame;
            }
        }
    }
    QRect frame(0, 0, kWidth, kHeight);
    // On an available area of 1920 × 1080 at the origin this puts the top left corner at 470, 190.
    frame.moveCenter(available.center());
    return frame;
}

} // namespace brimtile
