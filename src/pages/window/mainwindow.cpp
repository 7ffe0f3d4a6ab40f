#include "mainwindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include "claude/claudecodewatch.h"
#include "appearance.h"
#include "appchoosermodel.h"
#include "iconimageprovider.h"
#include "pageslogging.h"
#include "pagemodels.h"
#include "qrimage.h"
#include "sidebarmodel.h"
#include "windowfront.h"
#include "windowmodel.h"
#include "platform/desktopapps.h"
#include "platform/userdefaults.h"

namespace brimtile {

MainWindow::MainWindow(WindowModel &model, Pairing &pairing, UserDefaults &defaults, Options options,
                       QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_pairing(pairing)
    , m_defaults(defaults)
    , m_options(std::move(options))
{
}

MainWindow::~MainWindow()
{
    delete m_window;
}

void MainWindow::show()
{
    m_showTimer.start();
    if (!m_window && !make())
        return;
    m_waitingForFrame = true;
    bringToFront(*m_window);
}

bool MainWindow::make()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->setUiLanguage(m_options.language);
    m_engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider(m_options.iconFolder));
    m_engine->addImageProvider(QString::fromLatin1(QrImageProvider::kName), new QrImageProvider);
    m_engine->addImageProvider(QStringLiteral("appicon"), new AppIconProvider(applicationFolders(), m_options.language));

    m_appearance = new Appearance(this);
    if (!m_appearance->applyEnvironment() && m_options.readDesktopMotion)
        readDesktopMotion(*m_appearance);
    m_sidebar = new SidebarModel(m_pairing, m_model.claude(), this);

    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Brimtile/Pages/Main.qml")));
    if (!component.isReady()) {
        qCCritical(lcPages).noquote() << "the main window could not be loaded:" << component.errorString();
        return false;
    }
    QObject *root = component.createWithInitialProperties({
        {QStringLiteral("windowModel"), QVariant::fromValue(&m_model)},
        {QStringLiteral("sidebarModel"), QVariant::fromValue(m_sidebar)},
        {QStringLiteral("appearance"), QVariant::fromValue(m_appearance)},
        {QStringLiteral("pages"), QVariant::fromValue(m_options.pages)},
    });
    m_window = qobject_cast<QQuickWindow *>(root);
    if (!m_window) {
        qCCritical(lcPages).noquote() << "the main window could not be made:" << component.errorString();
        delete root;
        return false;
    }

    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, kWidth, kHeight);
    m_window->setIcon(QIcon(QStringLiteral(":/Brimtile/Pages/brand/brimtile.svg")));
    m_window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    m_window->setGeometry(initialFrame(m_defaults.string(kFrameKey), available, screens));

    connect(m_window, SIGNAL(settingsRequested()), this, SIGNAL(settingsRequested()));
    for (const auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(m_window, signal, this, &MainWindow::saveFrame);
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            refreshClaude();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_window && m_window->isVisible())
            refreshClaude();
    });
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
    if (m_window && m_window->isVisible() && m_window->windowState() == Qt::WindowNoState)
        m_defaults.setString(kFrameKey, frameText(m_window->geometry()));
}

void MainWindow::refreshClaude()
{
    m_model.claude().refresh();
}

QString MainWindow::frameText(const QRect &frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QRect MainWindow::initialFrame(const std::optional<QString> &saved, const QRect &available,
                               const QList<QRect> &screens)
{
    if (saved) {
        const QStringList parts = saved->split(QLatin1Char(' '));
        QList<int> values;
        for (const QString &part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok);
            if (!ok)
                break;
            values.append(value);
        }
        if (values.size() == 4 && values[2] >= kMinimumWidth && values[3] >= kMinimumHeight && values[2] <= 100000
            && values[3] <= 100000) {
            const QRect frame(values[0], values[1], values[2], values[3]);
            for (const QRect &screen : screens) {
                if (screen.intersects(frame))
                    return frame;
            }
        }
    }
    QRect frame(0, 0, kWidth, kHeight);
    frame.moveCenter(available.center());
    return frame;
}

} // namespace brimtile
