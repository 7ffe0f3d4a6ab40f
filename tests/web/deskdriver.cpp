/*
 * Carries out one UI command at a time against the app's real windows, which are built on the
 * first open and reused afterwards. Every other command needs that window and gives up with an
 * error without it. An item is looked up by object name among what is visible at that moment, then
 * receives synthetic Qt Test events or has a property read. Failures come back through the error
 * string, and the returned JSON holds just the answer's own members.
 */
#include "deskdriver.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "base/translations.h"
#include "core/appcore.h"
#include "mainwindow.h"
#include "windowsection.h"
#include "platform/fake/fakestatusitem.h"
#include "platform/fake/fakesystemtray.h"
#include "platform/fake/fakeuserdefaults.h"
#include "shell/appwindows.h"

namespace brimtile {

namespace {

// Searches depth first, a parent before its children, so the first match in child order wins when
// a name occurs twice. A hidden item ends the search of its whole subtree.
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
        // Measured anew for each flickable, because scrolling an inner one has already moved the
        // item within the outer ones. The rectangle is relative to the viewport, so contentY has
        // to be added to get a position in the content.
        const QRectF r = item->mapRectToItem(p, QRectF(0, 0, item->width(), item->height()));
        const qreal contentY = p->property("contentY").toReal();
        if (r.top() < 0 || r.bottom() > p->height()) {
            // The floor of 0 keeps the clamp's range valid when the content is shorter than the
            // viewport.
            const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            // With contentY 100, height 400 and the item's centre at 700, the target is 100 + 700
            // - 200 = 600; content 900 high caps it at 500.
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
    // A single letter in either case counts from Key_A: "c" becomes "C", two places on, hence
    // Key_C.
    if (name.size() == 1 && name.at(0).isLetter())
        return static_cast<Qt::Key>(Qt::Key_A + (name.at(0).toUpper().unicode() - 'A'));
    return std::nullopt;
}

} // namespace

DeskDriver::DeskDriver(AppCore &core, Clock &clock)
    : m_core(core)
    , m_clock(clock)
{
}

// Defined here, where the types held by the unique_ptrs are complete; the header just declares
// them.
DeskDriver::~DeskDriver() = default;

bool DeskDriver::open(const QString &section, std::string &error)
{
    const auto chosen = windowSectionFromName(section);
    if (!chosen) {
        error = "no section " + section.toStdString();
        return false;
    }
    if (!m_windows) {
        // The defaults come first because the windows are built over a reference to them.
        m_defaults = std::make_unique<FakeUserDefaults>();
        m_windows = std::make_unique<AppWindows>(m_core, *m_defaults, m_clock, m_session,
                                                 std::make_unique<FakeStatusItem>(), std::make_unique<FakeSystemTray>(),
                                                 QString::fromLatin1(Translations::kInterfaceLanguage));
    }
    m_windows->showMainWindow(*chosen);
    m_window = m_windows->mainWindow().window();
    if (!m_window || !QTest::qWaitForWindowExposed(m_window)) {
        error = "the main window did not show";
        return false;
    }
    // Past the page's entrance.
    QTest::qWait(400);
    return true;
}

QQuickItem *DeskDriver::find(const QString &name) const
{
    return m_window ? findIn(m_window->contentItem(), name) : nullptr;
}

Json DeskDriver::run(const Json &msg, std::string &error)
{
    const std::string op = msg.value("op", std::string());
    if (op == "open") {
        open(QString::fromStdString(msg.value("section", std::string("buttons"))), error);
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
        // The item is looked up again after each Tab, as it may have appeared or been replaced
        // meanwhile. No key is pressed if it already has focus, and 40 presses bound the search
        // for one that is never reached.
        for (int i = 0; i < 40 && !(item && item->hasActiveFocus()); ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            item = find(name);
        }
        if (!item || !item->hasActiveFocus())
            error = "Tab never reached " + name.toStdString();
        return Json::object();
    }
    // Placed after tabTo, which may start before its item is visible; the commands below need the
    // item now.
    if (!item) {
        error = "no visible item " + name.toStdString();
        return Json::object();
    }
    if (op == "click") {
        scrollIntoView(item);
        // Gives the scrolled view time to settle before the click position is worked out.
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
