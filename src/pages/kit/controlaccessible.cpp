#include "controlaccessible.h"

#include <QAccessibleInterface>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace brimtile {

namespace {

// Qt Quick's accessible item with the disabled state and, for text items,
// the editable text interface added.
class ControlAccessible final : public QAccessibleQuickItem, public QAccessibleEditableTextInterface {
public:
    explicit ControlAccessible(QQuickItem *item);

    QAccessible::State state() const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

protected:
    void *interface_cast(QAccessible::InterfaceType type) override;

private:
    bool editable() const;
};

bool isEditableTextItem(const QObject *object)
{
    return object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit");
}

// Pages keep the face Qt Quick Controls gives them.
bool isControl(const QObject *object)
{
    return object->inherits("QQuickControl") && !object->inherits("QQuickPage");
}

QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    // Items that Qt Quick leaves out of the tree stay out.
    if (!item || !QQuickItemPrivate::get(item)->isAccessible || !(isEditableTextItem(item) || isControl(item)))
        return nullptr;
    return new ControlAccessible(item);
}

ControlAccessible::ControlAccessible(QQuickItem *item)
    : QAccessibleQuickItem(item)
{
    // Tell the bus, whose readers keep the states they were told.
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
}

QAccessible::State ControlAccessible::state() const
{
    QAccessible::State state = QAccessibleQuickItem::state();
    if (!item()->isEnabled())
        state.disabled = true;
    return state;
}

bool ControlAccessible::editable() const
{
    return isEditableTextItem(object()) && !object()->property("readOnly").toBool() && item()->isEnabled();
}

void *ControlAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::EditableTextInterface)
        return editable() ? static_cast<QAccessibleEditableTextInterface *>(this) : nullptr;
    return QAccessibleQuickItem::interface_cast(type);
}

void ControlAccessible::deleteText(int startOffset, int endOffset)
{
    if (editable())
        QMetaObject::invokeMethod(object(), "remove", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

void ControlAccessible::insertText(int offset, const QString &text)
{
    if (editable())
        QMetaObject::invokeMethod(object(), "insert", Q_ARG(int, offset), Q_ARG(QString, text));
}

void ControlAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    deleteText(startOffset, endOffset);
    insertText(startOffset, text);
}

} // namespace

void installControlAccessibility()
{
    QAccessible::installFactory(controlFactory);
}

} // namespace brimtile
