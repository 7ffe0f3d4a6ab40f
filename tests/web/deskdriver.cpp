#include "deskdriver.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "core/appcore.h"
#include "pages/buttonspagemodel.h"
#include "pages/iconimageprovider.h"

Q_IMPORT_QML_PLUGIN(Brimtile_PagesPlugin)

namespace brimtile {

namespace {

// The buttons page in a window of the main window's size, scrolled as the
// main window's detail column scrolls it.
const char *const kWindow = R"(
import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

ApplicationWindow {
    id: window
    required property ButtonsPageModel page
    width: 760
    height: 700
    color: Styles.lightDetailBackground
    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: view.height + 36
        ButtonsPageView {
            id: view
            x: 28
            y: 8
            width: parent.width - 56
            page: window.page
        }
    }
}
)";

QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

// Scrolls every flickable around the item so that its middle is in view.
void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const QRectF r = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        const qreal contentY = p->property("contentY").toReal();
        if (r.top() < 0 || r.bottom() > p->height()) {
            const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp(contentY + r.center().y() - p->height() / 2, 0.0, maxY));
        }
    }
}

std::optional<Qt::Key> keyNamed(const QString &name)
{
    static const QHash<QString, Qt::Key> keys = {
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Tab"), Qt::Key_Tab},
        {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Space"), Qt::Key_Space},
        {QStringLiteral("Backspace"), Qt::Key_Backspace},
    };
    if (const auto it = keys.find(name); it != keys.end())
        return *it;
    if (name.size() == 1 && name.at(0).isLetter())
        return static_cast<Qt::Key>(Qt::Key_A + (name.at(0).toUpper().unicode() - 'A'));
    return std::nullopt;
}

} // namespace

DeskDriver::DeskDriver(AppCore &core, QString iconFolder)
    : m_core(core)
    , m_iconFolder(std::move(iconFolder))
{
}

DeskDriver::~DeskDriver()
{
    delete m_window;
}

bool DeskDriver::open(std::string &error)
{
    if (m_window)
        return true;
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider(m_iconFolder));
    m_page = std::make_unique<ButtonsPageModel>(m_core.actions(), m_core.settings());
    QQmlComponent component(m_engine.get());
    component.setData(kWindow, QUrl::fromLocalFile(QStringLiteral("/desk-window/Desk.qml")));
    QObject *root = component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue(m_page.get())}});
    m_window = qobject_cast<QQuickWindow *>(root);
    if (!m_window) {
        error = component.errorString().toStdString();
        delete root;
        return false;
    }
    m_window->show();
    m_window->requestActivate();
    return QTest::qWaitForWindowExposed(m_window);
}

QQuickItem *DeskDriver::find(const QString &name) const
{
    return m_window ? findIn(m_window->contentItem(), name) : nullptr;
}

Json DeskDriver::run(const Json &msg, std::string &error)
{
    const std::string op = msg.value("op", std::string());
    if (op == "open") {
        open(error);
        return Json::object();
    }
    if (!m_window) {
        error = "the desk window is not open";
        return Json::object();
    }
    const QString name = QString::fromStdString(msg.value("name", std::string()));
    if (op == "exists")
        return {{"exists", find(name) != nullptr}};
    if (op == "keys") {
        const QString text = QString::fromStdString(msg.value("text", std::string()));
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(m_window, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        return Json::object();
    }
    if (op == "key") {
        const auto key = keyNamed(QString::fromStdString(msg.value("key", std::string())));
        if (!key) {
            error = "unknown key";
            return Json::object();
        }
        Qt::KeyboardModifiers modifiers;
        if (msg.value("ctrl", false))
            modifiers |= Qt::ControlModifier;
        if (msg.value("shift", false))
            modifiers |= Qt::ShiftModifier;
        QTest::keyClick(m_window, *key, modifiers);
        return Json::object();
    }
    QQuickItem *item = find(name);
    if (op == "tabTo") {
        for (int i = 0; i < 40 && !(item && item->hasActiveFocus()); ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            item = find(name);
        }
        if (!item || !item->hasActiveFocus())
            error = "Tab never reached " + name.toStdString();
        return Json::object();
    }
    if (!item) {
        error = "no visible item " + name.toStdString();
        return Json::object();
    }
    if (op == "click") {
        scrollIntoView(item);
        QTest::qWait(50);
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, middle.toPoint());
        return Json::object();
    }
    if (op == "read") {
        const QVariant value = item->property(msg.value("property", std::string("text")).c_str());
        return {{"value", value.toString().toStdString()}};
    }
    error = "unknown op " + op;
    return Json::object();
}

} // namespace brimtile
