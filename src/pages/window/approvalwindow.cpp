/*
 * Holds at most one Qt Quick window for the approval question and lets it go when it is no longer
 * used. The model's two signals drive it: one makes the window if needed and brings it forward,
 * the other just closes it. Closing hides the view, which m_drop is told of, and release() later
 * deletes view and engine. The view must go before the engine it runs on.
 */
#include "approvalwindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QtMath>

#include "appearance.h"
#include "approval.h"
#include "base/clock.h"
#include "platform/heaptrimmer.h"
#include "pageslogging.h"
#include "windowfront.h"
#include "svgimage.h"
#include "windowupkeep.h"

namespace brimtile {

ApprovalWindow::ApprovalWindow(ApprovalModel &model, Options options, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_options(std::move(options))
    , m_drop(m_options.clock, kReleaseDelay, this, [this] { release(); })
{
    connect(&m_model, &ApprovalModel::presentRequested, this, &ApprovalWindow::present);
    connect(&m_model, &ApprovalModel::dismissRequested, this, &ApprovalWindow::dismiss);
}

ApprovalWindow::~ApprovalWindow()
{
    // The view has no parent to delete it. It goes here, in the body, because m_engine is
    // destroyed only after the body has ended.
    delete m_view;
}

void ApprovalWindow::present()
{
    m_drop.shown();
    if (!m_view && !make())
        return;
    bringToFront(*m_view, m_options.session);
    Q_EMIT presented();
}

void ApprovalWindow::release()
{
    if (!m_view || m_view->isVisible())
        return;
    // m_view is a QPointer and becomes null by itself, which is how the next present() knows that
    // it has to call make().
    delete m_view;
    m_engine.reset();
    if (m_options.heap)
        m_options.heap->trim();
    qCInfo(lcPages) << "the approval window was dropped";
    Q_EMIT released();
}


void ApprovalWindow::dismiss()
{
    if (m_view)
        m_view->close();
}

bool ApprovalWindow::make()
{
    m_engine = std::make_unique<WindowEngine>(m_options.engine);
    auto *view = new QQuickView(&m_engine->engine(), nullptr);
    // Set before setSource(), which creates the root object with these values.
    view->setInitialProperties({{QStringLiteral("approval"), QVariant::fromValue(&m_model)}});
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    view->setSource(QUrl(QStringLiteral("qrc:/Brimtile/Pages/ApprovalView.qml")));
    // After a failure m_view is still null, so the next present() tries again from the start.
    if (view->status() != QQuickView::Ready || !view->rootObject()) {
        qCCritical(lcPages).noquote() << "the approval window could not be made:" << view->errors();
        delete view;
        m_engine.reset();
        return false;
    }
    m_engine->followScheme(*view->rootObject());
    m_view = view;
    connect(m_view, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            m_drop.hidden();
    });
    m_view->setTitle(m_model.title());
    logStateChanges(*m_view);
    m_view->setIcon(drawnIcon(QStringLiteral(":/Brimtile/Pages/brand/brimtile.svg")));
    // Titled, closable and minimisable, above normal windows, not resizable.
    m_view->setFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                     | Qt::WindowStaysOnTopHint);
    // Equal minimum and maximum sizes are what keep the user from resizing. The height follows the
    // content and is rounded up so that nothing is cut off: 211.2 gives 340 × 212. The plain
    // pointer in the lambda is good for as long as the view lives, and the connection below ends
    // with the view.
    const auto fixSize = [view = m_view.data()] {
        const QSize size(kWidth, qMax(1, qCeil(view->rootObject()->height())));
        view->setMinimumSize(size);
        view->setMaximumSize(size);
        view->resize(size);
    };
    fixSize();
    connect(m_view->rootObject(), &QQuickItem::heightChanged, m_view, fixSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Needs the final size, so it comes after fixSize().
        QRect frame(QPoint(), m_view->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_view->setPosition(frame.topLeft());
    }
    return true;
}

} // namespace brimtile
