/*
 * Gives Qt Quick items an accessible interface through which assistive technology reads, navigates
 * and operates them. installControlAccessibility() learns the type of the Accessible attached
 * object and then registers controlFactory(), which makes an ItemFace only for items in the tree.
 * A face stores no state of its own: it answers from the item's current properties, its Accessible
 * object and the item hierarchy, and reaches its neighbours through QAccessible. Actions and edits
 * travel back to the item as signals, methods or property writes by name. The type has to be known
 * first, because accessibleOf() finds nothing without it.
 */
#include "controlaccessible.h"

#include <algorithm>
#include <memory>

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtQml/qqml.h>

namespace brimtile {

namespace {

// The type of Qt Quick's Accessible attached objects, as the engine that
// installed the face found it (the same for every engine of the process).
// A plain function is what QAccessible takes as a factory, hence the one
// place that keeps it.
const QMetaObject *&accessibleType()
{
    // Returned by reference so that installControlAccessibility() can assign it; it stays null
    // until then.
    static const QMetaObject *type = nullptr;
    return type;
}

// The item's Accessible object, if the QML or Qt Quick made it; never made
// here, since having one is what puts an item in the tree. Looked up as Qt
// Quick looks it up, by the type alone (no engine).
QObject *accessibleOf(QQuickItem *item)
{
    if (!item || !accessibleType())
        return nullptr;
    if (QObject *attached = qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(nullptr, accessibleType()), false))
        return attached;
    // Qt Quick asks for an item's face while it makes the item's Accessible
    // object, before attaching it: then it is the item's newest child.
    const QObjectList children = item->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if ((*it)->metaObject() == accessibleType())
            return *it;
    }
    return nullptr;
}

// In the tree as Qt Quick puts it: with an Accessible object that does not
// ignore the item.
bool inTree(QQuickItem *item)
{
    const QObject *accessible = accessibleOf(item);
    return accessible && !accessible->property("ignored").toBool();
}

// An item without an Accessible object gets NoRole, which none of the three role tests below
// accepts.
QAccessible::Role roleOf(const QObject *accessible)
{
    return accessible ? QAccessible::Role(accessible->property("role").toInt()) : QAccessible::NoRole;
}

bool isToggle(QAccessible::Role role)
{
    return role == QAccessible::CheckBox || role == QAccessible::RadioButton;
}

bool isRanged(QAccessible::Role role)
{
    return role == QAccessible::Slider || role == QAccessible::SpinBox || role == QAccessible::Dial
        || role == QAccessible::ScrollBar;
}

bool isTextRole(QAccessible::Role role)
{
    return role == QAccessible::EditableText || role == QAccessible::StaticText;
}

// The nearest items below this one that are in the tree, in child order:
// the items between them and it are left out of the tree, not their
// children.
void treeChildren(QQuickItem *item, QList<QQuickItem *> *children)
{
    // The recursion stops at each item in the tree, whose own children belong to its own face.
    // Example: a plain Row that holds two accessible buttons contributes both buttons, at the
    // Row's place in the order.
    for (QQuickItem *child : item->childItems()) {
        if (inTree(child))
            children->append(child);
        else
            treeChildren(child, children);
    }
}

// Where the item is drawn on the screen; empty while it is not drawn.
QRect screenRect(QQuickItem *item)
{
    // state() recognises the null rectangle returned here and reports the item as invisible.
    if (!item->window() || !item->isVisible() || qFuzzyIsNull(item->opacity()))
        return {};
    // The size falls back from the item's own to its implicit size and then to its parent's.
    // Example: an item 0 by 20 with an implicit size of 80 by 20 gets 80 by 20, since one side of
    // 0 already makes a QSize empty.
    QSize size(int(item->width()), int(item->height()));
    if (size.isEmpty()) {
        size = QSize(int(item->implicitWidth()), int(item->implicitHeight()));
        if (size.isEmpty() && item->parentItem())
            size = QSize(int(item->parentItem()->width()), int(item->parentItem()->height()));
    }
    return QRect(item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint()), size);
}

// The Accessible object's states that the QML sets, by their QML names.
struct StateProperty {
    const char *name;
    // A function and not a pointer to member, because the states are bit-fields, whose address
    // cannot be taken.
    void (*set)(QAccessible::State &);
};
const StateProperty kStateProperties[] = {
    {"checkable", [](QAccessible::State &s) { s.checkable = true; }},
    {"checked", [](QAccessible::State &s) { s.checked = true; }},
    {"editable", [](QAccessible::State &s) { s.editable = true; }},
    {"focusable", [](QAccessible::State &s) { s.focusable = true; }},
    {"focused", [](QAccessible::State &s) { s.focused = true; }},
    {"multiLine", [](QAccessible::State &s) { s.multiLine = true; }},
    {"readOnly", [](QAccessible::State &s) { s.readOnly = true; }},
    {"selected", [](QAccessible::State &s) { s.selected = true; }},
    {"selectable", [](QAccessible::State &s) { s.selectable = true; }},
    {"pressed", [](QAccessible::State &s) { s.pressed = true; }},
    {"checkStateMixed", [](QAccessible::State &s) { s.checkStateMixed = true; }},
    {"defaultButton", [](QAccessible::State &s) { s.defaultButton = true; }},
    {"passwordEdit", [](QAccessible::State &s) { s.passwordEdit = true; }},
    {"selectableText", [](QAccessible::State &s) { s.selectableText = true; }},
    {"searchEdit", [](QAccessible::State &s) { s.searchEdit = true; }},
};

// An action and the Accessible object's signal that carries it out, in
// the order the actions are offered.
struct ActionSignal {
    // Called when the name is needed, so the table holds no QString built during static
    // initialisation. The lambdas also turn the library's const references into the plain QString
    // this pointer returns.
    QString (*name)();
    // The full signature, parentheses included, because indexOfSignal() matches it whole;
    // doAction() cuts them off again to get the bare name.
    const char *signal;
};
const ActionSignal kActionSignals[] = {
    {[] { return QAccessibleActionInterface::pressAction(); }, "pressAction()"},
    {[] { return QAccessibleActionInterface::toggleAction(); }, "toggleAction()"},
    {[] { return QAccessibleActionInterface::increaseAction(); }, "increaseAction()"},
    {[] { return QAccessibleActionInterface::decreaseAction(); }, "decreaseAction()"},
    {[] { return QAccessibleActionInterface::scrollUpAction(); }, "scrollUpAction()"},
    {[] { return QAccessibleActionInterface::scrollDownAction(); }, "scrollDownAction()"},
    {[] { return QAccessibleActionInterface::scrollLeftAction(); }, "scrollLeftAction()"},
    {[] { return QAccessibleActionInterface::scrollRightAction(); }, "scrollRightAction()"},
    {[] { return QAccessibleActionInterface::previousPageAction(); }, "previousPageAction()"},
    {[] { return QAccessibleActionInterface::nextPageAction(); }, "nextPageAction()"},
};

// Whether the QML handles the Accessible object's signal (an on<Action>
// handler, or a control of Qt Quick Controls that connects to it).
// QObject::isSignalConnected is public API that QObject offers to its own
// subclasses; reached through one, it asks any object.
struct SignalProbe : QObject {
    using QObject::isSignalConnected;
};
bool handles(const QObject *accessible, const char *signal)
{
    if (!accessible)
        return false;
    const int index = accessible->metaObject()->indexOfSignal(signal);
    if (index < 0)
        return false;
    // The using-declaration opens access but adds no new member, so this is a pointer to a member
    // of QObject and can be applied to an object that is no SignalProbe.
    const auto isConnected = &SignalProbe::isSignalConnected;
    return (accessible->*isConnected)(accessible->metaObject()->method(index));
}

// Implements the four optional interfaces by inheritance, while interface_cast() decides from the
// item's present role and state which of them a client gets. Properties are read by name, so no
// private Qt Quick class is needed; a name the item lacks gives an invalid QVariant, which
// converts to 0, false or an empty string.
class ItemFace final : public QAccessibleObject,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit ItemFace(QQuickItem *item);

    QWindow *window() const override { return item()->window(); }
    QRect rect() const override { return screenRect(item()); }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessible::State state() const override;
    QAccessible::Role role() const override { return roleOf(accessibleOf(item())); }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString &text) override;

    QStringList actionNames() const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QVariant currentValue() const override { return item()->property("value"); }
    void setCurrentValue(const QVariant &value) override { item()->setProperty("value", value); }
    QVariant maximumValue() const override { return item()->property("maximumValue"); }
    QVariant minimumValue() const override { return item()->property("minimumValue"); }
    QVariant minimumStepSize() const override { return item()->property("stepSize"); }

    void selection(int index, int *start, int *end) const override;
    int selectionCount() const override;
    // There is one selection at most, so adding one replaces it, and 0 is the only index that has
    // an effect.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { item()->setProperty("cursorPosition", position); }
    // The range is half-open: 2 and 5 give characters 2, 3 and 4.
    QString text(int start, int end) const override { return content().mid(start, end - start); }
    int characterCount() const override { return int(content().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override;

    void deleteText(int start, int end) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int start, int end, const QString &text) override;

protected:
    void *interface_cast(QAccessible::InterfaceType type) override;

private:
    // The constructor accepts nothing but a QQuickItem, so the cast needs no type check. object()
    // turns null once the item is destroyed, so the members that use item() need a face that is
    // still valid.
    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }
    QList<QQuickItem *> children() const;
    // Narrower than isTextRole(): static text gets the text interface, but no Value text and no
    // editing.
    bool isText() const { return role() == QAccessible::EditableText; }
    bool editable() const;
    QTextDocument *document() const;
    QString content() const;
    void step(bool up);
};

// The connection captures the item and has it as its context, so it lasts as long as the item and
// never touches the face, which may be deleted earlier.
ItemFace::ItemFace(QQuickItem *item)
    : QAccessibleObject(item)
{
    // Tell the bus, whose readers keep the states they were told.
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
        // The bits set here name the states that changed, not their new values. Focusable is among
        // them because state() withdraws it from a disabled item.
        QAccessible::State changed;
        changed.disabled = true;
        changed.focusable = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
}

// Walks the items anew on each call, so an index holds only until the hierarchy or an item's place
// in the tree changes. child(), childCount() and indexOfChild() agree because they share this
// order.
QList<QQuickItem *> ItemFace::children() const
{
    QList<QQuickItem *> found;
    treeChildren(item(), &found);
    return found;
}

QAccessibleInterface *ItemFace::parent() const
{
    QQuickItem *content = item()->window() ? item()->window()->contentItem() : nullptr;
    QQuickItem *parent = item()->parentItem();
    // The counterpart of treeChildren(): it climbs past items that are out of the tree, so that a
    // child's parent is the face that lists it. The content item ends the climb even if it is not
    // in the tree itself; without that test the loop could run off the top and miss the window.
    while (parent && parent != content && !inTree(parent))
        parent = parent->parentItem();
    if (!parent)
        return nullptr;
    // The window stands for its content item.
    if (parent == content)
        return QAccessible::queryAccessibleInterface(item()->window());
    return QAccessible::queryAccessibleInterface(parent);
}

QAccessibleInterface *ItemFace::child(int index) const
{
    const QList<QQuickItem *> found = children();
    return index >= 0 && index < found.size() ? QAccessible::queryAccessibleInterface(found.at(index)) : nullptr;
}

int ItemFace::indexOfChild(const QAccessibleInterface *child) const
{
    // A face that belongs to no item casts to null, which is not in the list, so it gives -1 just
    // as an unlisted item does.
    return child ? int(children().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
}

QAccessibleInterface *ItemFace::childAt(int x, int y) const
{
    // A clipping item hides what its descendants draw outside it, so a point beyond its rectangle
    // cannot hit them either.
    if (item()->clip() && !rect().contains(x, y))
        return nullptr;
    // The topmost first: the last drawn of the highest z.
    QList<QQuickItem *> found = children();
    // The stable sort keeps the child order among equal z, and the loop then runs backwards.
    // Example: A, B and C with z 0, 1 and 0 sort to A, C, B and are tried as B, C, A.
    std::stable_sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(*it);
        if (!face)
            continue;
        // Asked before the child's own rectangle is tested, since descendants of an item that does
        // not clip may be drawn outside it. The deepest hit wins, and the child itself is the
        // answer only when nothing inside it is.
        if (QAccessibleInterface *inner = face->childAt(x, y))
            return inner;
        if (!face->state().invisible && face->rect().contains(x, y))
            return face;
    }
    return nullptr;
}

QAccessible::State ItemFace::state() const
{
    QAccessible::State state;
    const QObject *accessible = accessibleOf(item());
    if (!accessible)
        return state;
    // The order counts: first the flags set in QML, then what the item and window show, and last
    // the disabled state, which takes focusable away whoever set it.
    for (const StateProperty &property : kStateProperties) {
        if (accessible->property(property.name).toBool())
            property.set(state);
    }
    QQuickWindow *window = item()->window();
    const QRect shown = rect();
    const QRect view = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect();
    // Without a window, view is null and the condition ends there, before window is dereferenced.
    if (view.isNull() || shown.isNull() || !window->isVisible())
        state.invisible = true;
    // A null rectangle intersects nothing, so an item that is not drawn is offscreen as well as
    // invisible, while one scrolled out of the window is drawn but offscreen.
    if (!view.intersects(shown))
        state.offscreen = true;
    // Text counts as focusable even when it is no tab stop, and while it is enabled actionNames()
    // offers it the focus action for that reason.
    if (item()->activeFocusOnTab() || isTextRole(role()))
        state.focusable = true;
    if (item()->hasActiveFocus())
        state.focused = true;
    if (!item()->isEnabled()) {
        state.disabled = true;
        state.focusable = false;
    }
    return state;
}

QString ItemFace::text(QAccessible::Text type) const
{
    const QObject *accessible = accessibleOf(item());
    switch (type) {
    case QAccessible::Name:
        return accessible ? accessible->property("name").toString() : QString();
    case QAccessible::Description:
        return accessible ? accessible->property("description").toString() : QString();
    case QAccessible::Value:
        // Only editable text answers here; the number of a slider or spin box goes through the
        // value interface.
        return isText() ? content() : QString();
    default:
        return {};
    }
}

void ItemFace::setText(QAccessible::Text type, const QString &text)
{
    // Replaces the whole content. The editing methods check editable() themselves, so a read-only
    // or disabled field keeps its text.
    if (type == QAccessible::Value)
        replaceText(0, characterCount(), text);
}

QStringList ItemFace::actionNames() const
{
    QStringList names;
    const QAccessible::Role role = this->role();
    // Names that follow from the role are offered even if the QML handles no signal: doAction()
    // can then change the checked property of a toggle or the value of a ranged control itself.
    if (isToggle(role))
        names << toggleAction();
    if (isToggle(role) || role == QAccessible::Button || role == QAccessible::Link)
        names << pressAction();
    if (isRanged(role))
        names << increaseAction() << decreaseAction();
    if (state().focusable)
        names << setFocusAction();
    const QObject *accessible = accessibleOf(item());
    for (const ActionSignal &action : kActionSignals) {
        if (handles(accessible, action.signal))
            names << action.name();
    }
    return names;
}

void ItemFace::doAction(const QString &name)
{
    // A disabled control does nothing, whoever asks.
    if (!item()->isEnabled())
        return;
    if (name == setFocusAction()) {
        item()->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    QObject *accessible = accessibleOf(item());
    for (const ActionSignal &action : kActionSignals) {
        // A handled signal ends the call. If the role's fallback ran as well, a check box whose
        // handler toggles it would be toggled back.
        if (action.name() == name && handles(accessible, action.signal)) {
            // invokeMethod() takes the name without parentheses: "pressAction()" less its last 2
            // characters is "pressAction". The temporary byte array lives until the call has
            // returned.
            QMetaObject::invokeMethod(accessible, QByteArray(action.signal).chopped(2).constData());
            return;
        }
    }
    // What the role promises, for an item whose QML does not handle it.
    const QAccessible::Role role = this->role();
    const QVariant checked = item()->property("checked");
    // The validity test keeps setProperty() from adding a dynamic property to an item that has no
    // checked property.
    if (isToggle(role) && checked.isValid() && (name == toggleAction() || name == pressAction()))
        item()->setProperty("checked", !checked.toBool());
    if (isRanged(role) && (name == increaseAction() || name == decreaseAction()))
        step(name == increaseAction());
}

void ItemFace::step(bool up)
{
    const QVariant stepSize = minimumStepSize();
    // Example: value 9.5, step 1 and maximum 10 give 10.5 going up, which is cut to 10; the next
    // step down gives 9. A missing stepSize counts as 1, and a missing minimum or maximum leaves
    // that side unlimited.
    qreal value = currentValue().toReal() + (up ? 1 : -1) * (stepSize.isValid() ? stepSize.toReal() : 1.0);
    if (minimumValue().isValid())
        value = std::max(value, minimumValue().toReal());
    if (maximumValue().isValid())
        value = std::min(value, maximumValue().toReal());
    setCurrentValue(value);
}

QTextDocument *ItemFace::document() const
{
    // An item without this property yields a null pointer, which sends content() on to the item's
    // text property.
    auto *document = item()->property("textDocument").value<QQuickTextDocument *>();
    return document ? document->textDocument() : nullptr;
}

QString ItemFace::content() const
{
    // TextEdit (editable or not): its document's plain text, as drawn;
    // TextInput: its text.
    if (QTextDocument *document = this->document())
        return document->toPlainText();
    // Static text without a document gives an empty string here, so its character count is 0.
    return isText() ? item()->property("text").toString() : QString();
}

void ItemFace::selection(int index, int *start, int *end) const
{
    *start = 0;
    *end = 0;
    // In the other cases both ends stay 0, so the caller's integers are set whatever index it asks
    // for.
    if (index == 0 && selectionCount() == 1) {
        *start = item()->property("selectionStart").toInt();
        *end = item()->property("selectionEnd").toInt();
    }
}

int ItemFace::selectionCount() const
{
    // Equal ends are a bare cursor. An item that lacks both properties reads 0 and 0 and so has no
    // selection.
    return item()->property("selectionStart").toInt() != item()->property("selectionEnd").toInt() ? 1 : 0;
}

void ItemFace::removeSelection(int index)
{
    if (index == 0)
        QMetaObject::invokeMethod(item(), "deselect");
}

void ItemFace::setSelection(int index, int start, int end)
{
    // Called by name, so on an item that has no such method the call fails and nothing changes.
    if (index == 0)
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, start), Q_ARG(int, end));
}

QRect ItemFace::characterRect(int offset) const
{
    QRectF local;
    // An item without this method, or one outside a window, gives a null rectangle.
    if (!QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, local), Q_ARG(int, offset))
        || !item()->window())
        return {};
    // The method answers in the item's own coordinates, and the mapping applies its transforms: at
    // scale 2 a rectangle of 1 by 16 becomes 2 by 32.
    const QRectF scene = item()->mapRectToScene(local);
    return QRect(item()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

QString ItemFace::attributes(int, int *start, int *end) const
{
    *start = 0;
    *end = 0;
    return {};
}

// Asked again at each edit and not only in interface_cast(), because a client may still hold the
// interface after the item has become read-only or disabled.
bool ItemFace::editable() const
{
    return isText() && item()->isEnabled() && !item()->property("readOnly").toBool();
}

void ItemFace::deleteText(int start, int end)
{
    if (editable())
        QMetaObject::invokeMethod(item(), "remove", Q_ARG(int, start), Q_ARG(int, end));
}

void ItemFace::insertText(int offset, const QString &text)
{
    if (editable())
        QMetaObject::invokeMethod(item(), "insert", Q_ARG(int, offset), Q_ARG(QString, text));
}

void ItemFace::replaceText(int start, int end, const QString &text)
{
    // Deleting first leaves start valid, since the text before it does not move. Example: "abcdef"
    // with 2, 4 and "XY" becomes "abef" and then "abXYef"; inserting first would shift the range
    // to be deleted.
    deleteText(start, end);
    insertText(start, text);
}

void *ItemFace::interface_cast(QAccessible::InterfaceType type)
{
    // Null tells the client that the interface is not supported at present; the answer can change
    // with the item's role, enabled state or readOnly.
    switch (type) {
    case QAccessible::ActionInterface:
        // The cast has to name the exact base, because the bases lie at different addresses within
        // the object and a void pointer carries no type by which to adjust it later.
        return static_cast<QAccessibleActionInterface *>(this);
    case QAccessible::ValueInterface:
        return isRanged(role()) ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
    case QAccessible::TextInterface:
        return isTextRole(role()) ? static_cast<QAccessibleTextInterface *>(this) : nullptr;
    case QAccessible::EditableTextInterface:
        return editable() ? static_cast<QAccessibleEditableTextInterface *>(this) : nullptr;
    default:
        return nullptr;
    }
}

QAccessibleInterface *controlFactory(const QString &className, QObject *object)
{
    // Asked once for each class the object is, most derived first: answer
    // the first time only.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    // Null leaves the object to the other installed factories, so items out of the tree are not
    // claimed here.
    if (!item || !inTree(item))
        return nullptr;
    // QAccessible keeps the new face in its cache and owns it from here on.
    return new ItemFace(item);
}

} // namespace

void installControlAccessibility(QQmlEngine &engine)
{
    if (!accessibleType()) {
        QQmlComponent probe(&engine);
        // Naming Accessible in a binding makes the engine create the attached object for a
        // throwaway item, and its type can be read from that object.
        probe.setData("import QtQuick\nItem { readonly property QtObject face: Accessible }", QUrl());
        const std::unique_ptr<QObject> item(probe.create());
        const QObject *face = item ? item->property("face").value<QObject *>() : nullptr;
        if (!face) {
            qWarning("The windows' controls keep Qt Quick's accessible face: %s", qPrintable(probe.errorString()));
            return;
        }
        // The item is deleted at the end of this block, but the meta-object is static data of the
        // type and stays valid.
        accessibleType() = face->metaObject();
    }
    // Reached only with the type known, from this call or an earlier one, since the factory would
    // otherwise turn down every item.
    QAccessible::installFactory(controlFactory);
}

} // namespace brimtile
